#pragma once

#include <QString>

class QIODevice;

// Reads one address of the Axure preview server and writes its body to the stream. The address is
// normalised first (characters that may not stand in an address, non-ASCII ones included, are
// percent-encoded as UTF-8) and redirects are followed. When the server cannot be reached the error is
// raised at once; any other failure, an error status included, gets one more attempt. Each thread keeps
// its own connection to the server alive between calls.
// Throws ETolvekError when the address cannot be read (ENetworkServerError for an error status); the
// stream then receives nothing.
void GetURLContent(const QString& url, QIODevice& stream);

// One GET of the address, without the second attempt: true when the server answers with a success
// status. The body is dropped.
bool URLAnswers(const QString& url);
