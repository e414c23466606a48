/*
 * Implements the previews and publish commands. Both begin by scanning the ten preview ports
 * through a TPreviewManager, which delivers its result in a callback. The previews command prints
 * what was found. The publish command first requires a sign-in, then picks one preview and sets
 * the service model's current project and prototype, finding or creating the prototype by name. It
 * then drives a TAxureWorker whose callbacks fill a shared TPublication. The worker's end or error
 * event prints the text or JSON result and finishes the TCliRun that Wait is blocked on.
 */
#include "PublishCommands.h"

#include "AccountCommands.h"
#include "CliArguments.h"
#include "CliRun.h"
#include "CliUsageError.h"
#include "axure/AxureCacheManager.h"
#include "axure/AxureWorker.h"
#include "axure/PreviewManager.h"
#include "language/LanguageTypes.h"
#include "service/VeltModel.h"
#include "tolvek/Errors.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {
using json = nlohmann::ordered_json;

const QString FirstPortVariable = QStringLiteral("ZANTHERA_PREVIEW_FIRST_PORT");

// nlohmann JSON strings are std::string, and QString::toStdString encodes the text as UTF-8.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The first of the ten preview ports: the fixed one, unless the environment moves it (for tests).
int FirstPreviewPort() {
    bool valid = false;
    // An unset or non-numeric variable leaves valid false, and the default first port is used.
    const int port = qEnvironmentVariableIntValue(FirstPortVariable.toUtf8().constData(), &valid);
    if (!valid) return TPreviewManager::DefaultFirstPort;
    // The upper bound keeps the whole block of PortCount ports above the first port within 65535.
    // The error message quotes the variable's raw text.
    if (port < 1 || port > 65535 - TPreviewManager::PortCount)
        throw ETolvekError(
            QStringLiteral("%1 must be a port number from 1 to %2, not %3: correct or unset it.")
                .arg(FirstPortVariable)
                .arg(65535 - TPreviewManager::PortCount)
                .arg(qEnvironmentVariable(FirstPortVariable.toUtf8().constData())));
    return port;
}

QString PreviewLine(const TPreviewInfo& preview) {
    // Port, file name and address, separated by two spaces each.
    return QStringLiteral("%1  %2  %3").arg(preview.Port).arg(preview.FilaName, preview.URL);
}

// Known stage keys map to message-table texts, and "stage_resource" maps to a fixed English text.
// Any other stage prints as its key.
QString StageText(const QString& stage) {
    if (stage == "stage_checking") return ZanMessage(TZanMessageID::msgCheckingNeedUpdate);
    if (stage == "stage_resource") return QStringLiteral("Packing...");
    if (stage == "stage_upload") return ZanMessage(TZanMessageID::msgUploading);
    if (stage == "stage_polling") return ZanMessage(TZanMessageID::msgPollingHint);
    return stage;
}

// Shows the worker's progress: on a terminal one line per stage that redraws itself, otherwise one
// plain line when a stage begins.
class TProgressPrinter {
public:
    void Show(const QString& stage, int percent, const QString& message) {
        // Off a terminal, the percent and message are ignored: each stage prints its text once,
        // when it begins, so piped output holds one line per stage.
        if (!FTerminal) {
            if (stage != FStage) TCliRun::Out(StageText(stage));
            FStage = stage;
            return;
        }
        // A new stage ends the previous stage's line and leaves it in place. The first stage has
        // no line to end.
        if (stage != FStage && !FStage.isEmpty()) std::fputc('\n', stdout);
        FStage = stage;
        const int clamped = std::clamp(percent, 0, 100);
        // The bar has twenty cells, one per 5 percent: 47 percent gives 9 '#' and 11 '.'.
        const QString bar = QString(clamped / 5, '#') + QString(20 - clamped / 5, '.');
        // "\r" returns to the start of the line and ESC [K erases it, so each call redraws the
        // same line.
        const QString line =
            QStringLiteral("\r\033[K%1 [%2] %3% %4").arg(StageText(stage), bar).arg(clamped).arg(message);
        std::fputs(line.toUtf8().constData(), stdout);
        // Flushed because no newline is written while a stage lasts.
        std::fflush(stdout);
    }
    // Ends the redrawn line so what follows starts on a line of its own.
    void Close() {
        // Clearing the stage makes a second Close print nothing.
        if (FTerminal && !FStage.isEmpty()) std::fputc('\n', stdout);
        FStage.clear();
    }

private:
    // Decided once, when the printer is made, from whether standard output is a terminal.
    const bool FTerminal = isatty(fileno(stdout)) != 0;
    QString FStage;
};

// What one publication has found out so far; its JSON form is the document of publish --json.
struct TPublication {
    // Becomes "patch" or "full" when the worker reports its task key, and stays "none" otherwise.
    QString Mode = QStringLiteral("none");
    QString BaseHash;
    QString PageClientHash;
    // The size of the patch zip or the full upload zip for the current prototype. It stays 0 until
    // the task key is reported.
    qint64 PackageBytes = 0;
    QElapsedTimer Clock;
    TProgressPrinter Progress;

    QString Url() const {
        const TVeltModel& model = VeltModel();
        return model.WebSite() + "/app/" + model.CurrentProject()->ID + "/prototype/" +
               model.CurrentPrototype()->ID;
    }
    // ordered_json keeps the keys in this order in the output. The seconds value is fractional:
    // 2500 ms on the clock gives 2.5.
    json Document(const QString& result, const QString& message) const {
        const TVeltModel& model = VeltModel();
        return {{"result", Utf8(result)},
                {"message", Utf8(message)},
                {"mode", Utf8(Mode)},
                {"url", Utf8(Url())},
                {"projectID", Utf8(model.CurrentProject()->ID)},
                {"prototypeID", Utf8(model.CurrentPrototype()->ID)},
                {"baseHash", Utf8(BaseHash)},
                {"pageClientHash", Utf8(PageClientHash)},
                {"packageBytes", PackageBytes},
                {"seconds", Clock.elapsed() / 1000.0}};
    }
};
} // namespace

std::vector<TCliCommand> TPublishCommands::Commands() {
    // This one option object is shared by both commands.
    const TCliOption json{"json", {}, "print one JSON document instead of text", false};
    return {
        {"previews",
         "[--json]",
         "list the running Axure previews found on the ten ports (from 32767, or from "
         "ZANTHERA_PREVIEW_FIRST_PORT)",
         {json},
         {},
         Previews},
        {"publish",
         "--project ID (--prototype ID | --name NAME) [--team ID] [--port N] [--json]",
         "publish the running Axure preview to a prototype (a full package or a patch)",
         {{"project", "ID", "the project to publish into", true},
          {"prototype", "ID", "the prototype to replace", false},
          {"name", "NAME", "the prototype's name; it is created unless one of that name exists", false},
          {"team", "ID", "the team of the project (default: the team chosen last)", false},
          {"port", "N", "the preview's port (default: the single running preview)", false},
          json},
         CheckPublishUsage,
         Publish},
    };
}

void TPublishCommands::CheckPublishUsage(const TCliArguments& arguments) {
    // Exactly one of --prototype and --name is needed, so giving both or neither is a usage error.
    if (arguments.Has("prototype") == arguments.Has("name"))
        throw ECliUsageError("publish", "publish: give either --prototype ID or --name NAME");
    // The port is checked here so that Publish can later read it with toInt without checking
    // again.
    if (arguments.Has("port")) {
        bool valid = false;
        const int port = arguments.Value("port").toInt(&valid);
        if (!valid || port < 1 || port > 65535)
            throw ECliUsageError("publish", "publish: --port needs a port number from 1 to 65535");
    }
}

void TPublishCommands::FindPreviews(int firstPort,
                                    const std::function<void(const QList<TPreviewInfo>&)>& next) {
    // The manager has no parent and releases itself with deleteLater in its success callback. The
    // list is copied first, so the copy handed to next outlives the manager. The callback's bool
    // argument is not used.
    auto* manager = new TPreviewManager(nullptr, firstPort);
    manager->SetOnCheckSucceed([manager, next](bool) {
        const QList<TPreviewInfo> previews = manager->PreviewList();
        manager->deleteLater();
        next(previews);
    });
    manager->Check(false);
}

void TPublishCommands::Previews(TCliRun& run) {
    FindPreviews(FirstPreviewPort(), [&run](const QList<TPreviewInfo>& previews) {
        // JSON mode prints an array even when it is empty. Text mode prints the no-preview message
        // instead of an empty list.
        if (run.Json()) {
            json list = json::array();
            for (const TPreviewInfo& preview : previews)
                list.push_back({{"port", preview.Port},
                                {"name", Utf8(preview.FilaName)},
                                {"url", Utf8(preview.URL)},
                                {"pid", Utf8(preview.PID)}});
            TCliRun::PrintJson(list);
        } else if (previews.isEmpty()) {
            TCliRun::Out(ZanMessage(TZanMessageID::msgNoAxurePreview));
        } else {
            for (const TPreviewInfo& preview : previews)
                TCliRun::Out(PreviewLine(preview));
        }
        // The run is captured by reference; it stays alive because Wait does not return until this
        // call finishes it.
        run.Succeed();
    });
}

void TPublishCommands::Publish(TCliRun& run) {
    // Read before sign-in, so an invalid ZANTHERA_PREVIEW_FIRST_PORT throws here and not later
    // inside a callback.
    const int firstPort = FirstPreviewPort();
    TAccountCommands::RequireSignIn(run, [&run, firstPort] {
        FindPreviews(firstPort, [&run](const QList<TPreviewInfo>& previews) {
            if (previews.isEmpty()) return run.Fail(ZanMessage(TZanMessageID::msgNoAxurePreview));
            const TPreviewInfo* chosen = nullptr;
            // With --port, a preview must be running on that exact port. Without it, exactly one
            // preview must be running; with several, the run fails and lists them to choose from.
            if (run.Arguments().Has("port")) {
                const int port = run.Arguments().Value("port").toInt();
                const auto found = std::find_if(previews.begin(), previews.end(),
                                                [port](const TPreviewInfo& p) { return p.Port == port; });
                if (found == previews.end())
                    return run.Fail(QStringLiteral("No Axure preview is running on port %1: run "
                                                   "\"zanthera-publish previews\" for the list.")
                                        .arg(port));
                chosen = &*found;
            } else if (previews.size() > 1) {
                QString list;
                for (const TPreviewInfo& preview : previews)
                    list += "\n  " + PreviewLine(preview);
                return run.Fail(
                    QStringLiteral("Several Axure previews are running; choose one with --port N:") + list);
            } else {
                chosen = &previews.front();
            }
            // Copied because the list that chosen points into belongs to this callback only.
            const TPreviewInfo preview = *chosen;
            ChoosePrototype(run, [&run, preview] { StartPublication(run, preview); });
        });
    });
}

void TPublishCommands::ChoosePrototype(TCliRun& run, const std::function<void()>& next) {
    const QString projectID = run.Arguments().Value("project");
    // The project is set from its ID alone, with no lookup of the project itself.
    auto project = std::make_shared<TVeltZtProject>();
    project->ID = projectID;
    VeltModel().SetCurrentProject(project);
    const auto use = [next](const QString& id, const QString& name) {
        auto prototype = std::make_shared<TVeltPrototype>();
        prototype->ID = id;
        prototype->Name = name;
        VeltModel().SetCurrentPrototype(prototype);
        next();
    };
    // With --prototype, the ID is used directly and the name is left empty.
    if (run.Arguments().Has("prototype")) return use(run.Arguments().Value("prototype"), {});
    const QString name = run.Arguments().Value("name");
    VeltModel().LoadPrototypes(
        projectID,
        [&run, use, name, projectID](const TVeltPrototypeList& prototypes) {
            // The first prototype whose name matches exactly is reused. If none matches, a
            // prototype is created and its new ID is used. A failure to load or create ends the
            // run with the service's message.
            const auto found =
                std::find_if(prototypes.begin(), prototypes.end(),
                             [&](const TVeltPrototypePtr& prototype) { return prototype->Name == name; });
            if (found != prototypes.end()) return use((*found)->ID, name);
            VeltModel().CreatePrototype(
                name, projectID, [use, name](const QString& id) { use(id, name); },
                [&run](const QString& message) { run.Fail(message); });
        },
        [&run](const QString& message) { run.Fail(message); });
}

void TPublishCommands::StartPublication(TCliRun& run, const TPreviewInfo& preview) {
    // Shared by all of the worker's callbacks, so it lives as long as any of them is held.
    auto publication = std::make_shared<TPublication>();
    publication->Clock.start();
    // Released by deleteLater from its last event, once control is back in the event loop.
    auto* worker = new TAxureWorker;
    const bool json = run.Json();
    // Progress is shown only in text mode, so that --json output stays a single document.
    if (!json)
        worker->OnProgressEvent = [publication](const QString& stage, int percent, const QString& message) {
            publication->Progress.Show(stage, percent, message);
        };
    worker->OnBaseHashEvent = [publication](const QString& baseHash) { publication->BaseHash = baseHash; };
    // Runs when the worker reveals whether it is patching: it records the mode and page hash, and
    // sizes the patch zip or the full upload zip named by the current prototype's ID.
    worker->OnTaskKeyEvent = [publication, worker](const QString&, bool isPartialUpdate) {
        publication->Mode = isPartialUpdate ? QStringLiteral("patch") : QStringLiteral("full");
        publication->PageClientHash = worker->PageClientHash();
        const QString id = VeltModel().CurrentPrototype()->ID;
        publication->PackageBytes = QFileInfo(isPartialUpdate ? TAxureCacheManager::PatchZipFile(id)
                                                              : TAxureCacheManager::UploadZipFile(id))
                                        .size();
    };
    worker->OnEndEvent = [&run, publication, worker, json](const QString& resultKey) {
        worker->deleteLater();
        publication->Progress.Close();
        // "key_none_update" means nothing needed uploading. The page hash is taken here because no
        // task key may have set it.
        if (resultKey == "key_none_update") publication->PageClientHash = worker->PageClientHash();
        // A base hash the worker never reported falls back to the one the model holds for the
        // prototype.
        if (publication->BaseHash.isEmpty()) publication->BaseHash = VeltModel().CurrentPrototype()->BaseHash;
        const QString message = resultKey == "key_none_update" ? ZanMessage(TZanMessageID::msgNoNeedUpload)
                                                               : ZanMessage(TZanMessageID::msgUploadSuccess);
        if (json) {
            TCliRun::PrintJson(publication->Document(resultKey, message));
        } else {
            // Only an upload gets the package note, such as " (full 1048576 bytes)".
            const QString sent = resultKey == "key_none_update" ? QString()
                                                                : QStringLiteral(" (%1 package, %2 bytes)")
                                                                      .arg(publication->Mode)
                                                                      .arg(publication->PackageBytes);
            // simplified collapses runs of whitespace, including line breaks in the message, to
            // single spaces.
            TCliRun::Out(message.simplified() + sent);
            TCliRun::Out(publication->Url());
        }
        run.Succeed();
    };
    worker->OnErrorEvent = [&run, publication, worker, json](const QString& message) {
        worker->deleteLater();
        publication->Progress.Close();
        // In JSON mode the error document goes to standard output, and Fail still prints the
        // message on standard error.
        if (json) TCliRun::PrintJson(publication->Document("error", message));
        run.Fail(message);
    };
    // The worker is pointed at the preview on the loopback address and the chosen port.
    worker->StartWorker("http://127.0.0.1:" + QString::number(preview.Port));
}
