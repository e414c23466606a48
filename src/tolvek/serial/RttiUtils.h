/*
 * Turns a class's DescribeMembers registration into a TTypeInfo at run time. TypeOf<T>() builds
 * each description once through MakeTypeInfo, which chooses by compile-time type. Simple values
 * get ToNode/FromNode conversions through the serial_detail helpers, and lists get element access.
 * Registered classes run DescribeMembers on a TClassBuilder, which appends a TMemberInfo for each
 * Field or Property call. Member and element types are stored as pointers to TypeOf functions, so
 * a type's description is built only when it is first asked for.
 */
#pragma once

#include "TypeInfo.h"

#include <QMetaType>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

// How a class becomes serializable: it declares its members once, in order, in a static function
//
//     static void DescribeMembers(TClassBuilder<TTeamData>& members) {
//         members.Field("TeamID", &TTeamData::TeamID);
//     }
//
// Fields are public data members; properties are public getter (and setter) functions. The mapping
// takes the fields first, then the properties, each in the order given here. Members may be numbers,
// bool, QString, enumerations with TEnumNames, QSize/QSizeF/QPoint/QPointF/QRect/QRectF, other
// registered classes (held by value or by std::unique_ptr) and lists (std::vector, or a class derived
// from one). TypeOf<T>() gives the type's run-time description.

template <class T> class TClassBuilder;

// Names of an enumeration's values 0, 1, 2, ...; specialise with a static QStringList Names().
template <class E> struct TEnumNames;

// A type counts as a registered class exactly when T::DescribeMembers can be called with a
// TClassBuilder<T>&. The presence of that static function alone decides the branch taken in
// MakeTypeInfo.
template <class T>
concept SerialClass = requires(TClassBuilder<T>& builder) {
    T::DescribeMembers(builder);
};

// std::derived_from also holds between a class and itself, so std::vector<E> qualifies as well as
// any class derived from it.
template <class T>
concept SerialList = requires {
    typename T::value_type;
}
&&std::derived_from<T, std::vector<typename T::value_type>>;

template <class T> struct IsUniquePtr : std::false_type {};
template <class E> struct IsUniquePtr<std::unique_ptr<E>> : std::true_type {};

// Marks std::function members. They get the tkMethod kind, which has no document form, and a
// HasValue test in Field.
template <class T> struct IsFunction : std::false_type {};
template <class F> struct IsFunction<std::function<F>> : std::true_type {};

template <class T> const TTypeInfo& TypeOf();

// Non-template halves of the simple value conversions.
namespace serial_detail {
[[noreturn]] void RaiseUnsupported(TTypeKind kind);
void SetUnsupported(TTypeInfo& info);
qint64 NodeInteger(const TNodeValue& node, qint64 minimum, quint64 maximum);
double NodeFloat(const TNodeValue& node);
QString NodeText(const TNodeValue& node);
int EnumIndex(const QString& text, const QStringList& names, const QString& typeName);
QString GeometryText(std::initializer_list<double> numbers);
// The numbers of a geometry text "(a,b,...)"; count of them expected.
std::vector<double> GeometryNumbers(const QString& text, int count, const QString& typeName);

template <class T> QString TypeName() {
    return QString::fromLatin1(QMetaType::fromType<T>().name());
}

// A geometry value is written as one text node. count is how many numbers the text must hold when
// it is read back: 2 for sizes and points, 4 for rectangles.
template <class G> void SetGeometry(TTypeInfo& info, int count, auto toNumbers, auto fromNumbers) {
    info.Kind = TTypeKind::tkRecord;
    info.ToNode = [toNumbers](const void* p) { return TNodeValue(toNumbers(*static_cast<const G*>(p))); };
    info.FromNode = [count, fromNumbers, name = info.Name](void* p, const TNodeValue& node) {
        *static_cast<G*>(p) = fromNumbers(GeometryNumbers(NodeText(node), count, name));
    };
}

// bool is tested before the integral branch because std::is_integral_v<bool> is true. Without that
// order, bool would be written as a number instead of "True" or "False".
template <class T> TTypeInfo MakeTypeInfo() {
    TTypeInfo info;
    info.Name = TypeName<T>();
    if constexpr (std::is_same_v<T, bool>) {
        info.Kind = TTypeKind::tkEnumeration;
        info.ToNode = [](const void* p) {
            return TNodeValue(*static_cast<const bool*>(p) ? QStringLiteral("True")
                                                           : QStringLiteral("False"));
        };
        info.FromNode = [](void* p, const TNodeValue& node) {
            *static_cast<bool*>(p) = EnumIndex(NodeText(node), {"False", "True"}, "Boolean") == 1;
        };
    } else if constexpr (std::is_enum_v<T>) {
        info.Kind = TTypeKind::tkEnumeration;
        info.ToNode = [](const void* p) {
            // QStringList::value returns an empty string for an index outside the names, so an
            // out-of-range enum value is written as empty text.
            return TNodeValue(TEnumNames<T>::Names().value(static_cast<int>(*static_cast<const T*>(p))));
        };
        info.FromNode = [name = info.Name](void* p, const TNodeValue& node) {
            *static_cast<T*>(p) = static_cast<T>(EnumIndex(NodeText(node), TEnumNames<T>::Names(), name));
        };
    } else if constexpr (std::is_integral_v<T>) {
        info.Kind = sizeof(T) > 4 ? TTypeKind::tkInt64 : TTypeKind::tkInteger;
        info.ToNode = [](const void* p) {
            return TNodeValue(static_cast<qint64>(*static_cast<const T*>(p)));
        };
        // The value read must lie within T's own limits. For quint16, a document value of 70000
        // throws instead of wrapping.
        info.FromNode = [](void* p, const TNodeValue& node) {
            *static_cast<T*>(p) = static_cast<T>(
                NodeInteger(node, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        };
    } else if constexpr (std::is_floating_point_v<T>) {
        info.Kind = TTypeKind::tkFloat;
        info.ToNode = [](const void* p) {
            return TNodeValue(static_cast<double>(*static_cast<const T*>(p)));
        };
        info.FromNode = [](void* p, const TNodeValue& node) {
            *static_cast<T*>(p) = static_cast<T>(NodeFloat(node));
        };
    } else if constexpr (std::is_same_v<T, QString>) {
        info.Kind = TTypeKind::tkUString;
        info.ToNode = [](const void* p) { return TNodeValue(*static_cast<const QString*>(p)); };
        info.FromNode = [](void* p, const TNodeValue& node) { *static_cast<QString*>(p) = NodeText(node); };
    } else if constexpr (std::is_same_v<T, QSize> || std::is_same_v<T, QSizeF>) {
        SetGeometry<T>(
            info, 2,
            [](const T& v) {
                return GeometryText({double(v.width()), double(v.height())});
            },
            [](const std::vector<double>& n) { return T(n[0], n[1]); });
    } else if constexpr (std::is_same_v<T, QPoint> || std::is_same_v<T, QPointF>) {
        SetGeometry<T>(
            info, 2,
            [](const T& v) {
                return GeometryText({double(v.x()), double(v.y())});
            },
            [](const std::vector<double>& n) { return T(n[0], n[1]); });
    } else if constexpr (std::is_same_v<T, QRect> || std::is_same_v<T, QRectF>) {
        SetGeometry<T>(
            info, 4,
            [](const T& v) {
                return GeometryText({double(v.x()), double(v.y()), double(v.width()), double(v.height())});
            },
            [](const std::vector<double>& n) { return T(n[0], n[1], n[2], n[3]); });
    } else if constexpr (SerialList<T>) {
        using E = typename T::value_type;
        // A list has no simple document form, so its ToNode and FromNode throw. It is reached
        // through Element, Count, ItemAt, Clear and AddNew instead, and its Kind stays tkClass.
        SetUnsupported(info);
        // This stores a function pointer instead of calling TypeOf<E>() here, so building a list's
        // description does not build its element's.
        info.Element = &TypeOf<E>;
        info.Create = [] { return static_cast<void*>(new T()); };
        info.Destroy = [](void* p) { delete static_cast<T*>(p); };
        info.Count = [](const void* p) { return static_cast<const T*>(p)->size(); };
        info.ItemAt = [](const void* p, size_t i) -> const void* { return &(*static_cast<const T*>(p))[i]; };
        info.Clear = [](void* p) { static_cast<T*>(p)->clear(); };
        // emplace_back returns a reference to the new element, and its address is handed back.
        // That address stays valid only until a later append reallocates the vector.
        info.AddNew = [](void* p) -> void* { return &static_cast<T*>(p)->emplace_back(); };
    } else if constexpr (SerialClass<T>) {
        SetUnsupported(info);
        info.Structured = true;
        info.Create = [] { return static_cast<void*>(new T()); };
        info.Destroy = [](void* p) { delete static_cast<T*>(p); };
        // The builder holds a reference to this local info, so each Field and Property call writes
        // straight into the description returned below.
        TClassBuilder<T> builder(info);
        T::DescribeMembers(builder);
    } else if constexpr (IsFunction<T>::value) {
        info.Kind = TTypeKind::tkMethod;
        SetUnsupported(info);
    } else {
        // The condition is always false on this branch but depends on T, so the assertion fires
        // only for a type that reaches it.
        static_assert(IsFunction<T>::value, "this member type cannot be serialized");
    }
    return info;
}
} // namespace serial_detail

template <class T> const TTypeInfo& TypeOf() {
    // A function-local static is built on the first call for each T, with thread-safe
    // initialisation guaranteed by the language. The returned reference stays valid for the life
    // of the program, and TMemberMap keeps pointers into it.
    static const TTypeInfo info = serial_detail::MakeTypeInfo<T>();
    return info;
}

template <class T> class TClassBuilder {
public:
    explicit TClassBuilder(TTypeInfo& info) : FInfo(info) {}

    // Markers of the class itself (tvRoot).
    TClassBuilder& ClassMarkers(std::initializer_list<TCustomTolvekAttribute> markers) {
        // Replaces any markers set by an earlier call.
        FInfo.Markers.assign(markers);
        return *this;
    }

    // A public data member.
    template <class M>
    TClassBuilder& Field(const char* name, M T::*field,
                         std::initializer_list<TCustomTolvekAttribute> markers = {}) {
        TMemberInfo member = NewMember(name, markers);
        // A member held by std::unique_ptr is described by its element type. GetObject gives
        // nullptr when the pointer is empty, NewObject replaces whatever was held with a new
        // default E, and DropObject empties it.
        if constexpr (IsUniquePtr<M>::value) {
            using E = typename M::element_type;
            member.Type = &TypeOf<E>;
            member.GetObject = [field](void* o) -> void* { return (static_cast<T*>(o)->*field).get(); };
            member.NewObject = [field](void* o) -> void* {
                return (static_cast<T*>(o)->*field = std::make_unique<E>()).get();
            };
            member.DropObject = [field](void* o) { (static_cast<T*>(o)->*field).reset(); };
        } else if constexpr (SerialClass<M> || SerialList<M>) {
            member.Type = &TypeOf<M>;
            // Objects and lists held by value are read into in place through their address. There
            // is no NewObject because an object always exists.
            member.GetObject = [field](void* o) -> void* { return &(static_cast<T*>(o)->*field); };
        } else {
            member.Type = &TypeOf<M>;
            // The conversion looks up TypeOf<M>() when it is called instead of capturing it, so
            // registering a member does not force M's description to be built.
            member.GetValue = [field](const void* o) {
                return TypeOf<M>().ToNode(&(static_cast<const T*>(o)->*field));
            };
            member.SetValue = [field](void* o, const TNodeValue& v) {
                TypeOf<M>().FromNode(&(static_cast<T*>(o)->*field), v);
            };
            // For a std::function member, HasValue reports whether a target is set.
            if constexpr (IsFunction<M>::value)
                member.HasValue = [field](const void* o) { return bool(static_cast<const T*>(o)->*field); };
        }
        FInfo.Members.push_back(std::move(member));
        return *this;
    }

    // A read-only property: a getter returning an object by reference or pointer (read into in place),
    // or a simple value (left out of the mapping, as it cannot be read back).
    template <class G>
    TClassBuilder& Property(const char* name, G getter,
                            std::initializer_list<TCustomTolvekAttribute> markers = {}) {
        using R = std::invoke_result_t<G, T&>;
        TMemberInfo member = NewMember(name, markers);
        member.IsProperty = true;
        member.CanWrite = false;
        if constexpr (std::is_pointer_v<R> || std::is_lvalue_reference_v<R>) {
            using E = std::remove_cvref_t<std::remove_pointer_t<R>>;
            member.Type = &TypeOf<E>;
            // The const_cast lets a getter that returns a const reference or pointer still be
            // filled when a document is read. A pointer getter that returns nullptr leaves
            // GetObject returning nullptr.
            member.GetObject = [getter](void* o) -> void* {
                if constexpr (std::is_pointer_v<R>)
                    return const_cast<E*>((static_cast<T*>(o)->*getter)());
                else
                    return const_cast<E*>(&(static_cast<T*>(o)->*getter)());
            };
        } else {
            // There is no GetValue here, and CanWrite was set to false above.
            member.Type = &TypeOf<std::remove_cvref_t<R>>;
        }
        FInfo.Members.push_back(std::move(member));
        return *this;
    }

    // A readable and writable property of a simple value.
    template <class G, class S>
    TClassBuilder& Property(const char* name, G getter, S setter,
                            std::initializer_list<TCustomTolvekAttribute> markers = {}) {
        using V = std::remove_cvref_t<std::invoke_result_t<G, T&>>;
        TMemberInfo member = NewMember(name, markers);
        member.IsProperty = true;
        member.Type = &TypeOf<V>;
        member.GetValue = [getter](const void* o) {
            // The getter is called through a const object, so it must be a const member function.
            const V value = (static_cast<const T*>(o)->*getter)();
            return TypeOf<V>().ToNode(&value);
        };
        member.SetValue = [setter](void* o, const TNodeValue& node) {
            // FromNode fills a default-constructed V before the setter sees it, so V must be
            // default-constructible. If FromNode throws, the setter is never called.
            V value{};
            TypeOf<V>().FromNode(&value, node);
            (static_cast<T*>(o)->*setter)(value);
        };
        FInfo.Members.push_back(std::move(member));
        return *this;
    }

private:
    static TMemberInfo NewMember(const char* name, std::initializer_list<TCustomTolvekAttribute> markers) {
        TMemberInfo member;
        member.Name = QString::fromUtf8(name);
        member.Markers.assign(markers);
        return member;
    }

    // Refers to the TTypeInfo being built, so the builder must not outlive it.
    TTypeInfo& FInfo;
};
