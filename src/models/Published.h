#pragma once

#include <QtCore/qobjectdefs.h>

#include <functional>
#include <type_traits>
#include <utility>

// A published member of a QObject: a value `m_<name>` the class declares with its default, a
// getter, a setter and a `<name>Changed` signal. Every assignment, also of an unchanged value,
// stores the value, announces it, then runs the member's rule:
//
//     RUDIRU_PUBLISHED(Dlo::DloAspectRatio, aspectRatio, setAspectRatio, &Store::schedulePersist)
//     RUDIRU_PUBLISHED(bool, torchEnabled, setTorchEnabled, Published::noRule)
//
// A rule is a member function taking nothing or the previous value. Both macros go in a public
// section. RUDIRU_PUBLISHED_MEMBER declares everything but the property, for a member QML sees
// through a converted property (an optional as a QVariant).
namespace Published {

// For members whose assignment has no consequence.
inline constexpr std::nullptr_t noRule = nullptr;

template <typename Owner, typename T, typename Rule>
void assign(Owner *owner, T &member, const T &value, void (Owner::*changed)(), Rule rule)
{
    if constexpr (std::is_invocable_v<Rule, Owner *, const T &>) {
        const T previous = std::exchange(member, value);
        (owner->*changed)();
        std::invoke(rule, owner, previous);
    } else {
        member = value;
        (owner->*changed)();
        if constexpr (std::is_invocable_v<Rule, Owner *>)
            std::invoke(rule, owner);
        else
            static_assert(std::is_null_pointer_v<Rule>, "a rule takes nothing or the previous value");
    }
}

} // namespace Published

#define RUDIRU_PUBLISHED_MEMBER(Type, name, setter, rule)                                          \
    const Type &name() const { return m_##name; }                                                 \
    void setter(const Type &value)                                                                 \
    {                                                                                              \
        Published::assign(this, m_##name, value, &std::remove_pointer_t<decltype(this)>::name##Changed, rule); \
    }                                                                                              \
    Q_SIGNAL void name##Changed();

#define RUDIRU_PUBLISHED(Type, name, setter, rule)                                                 \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                              \
    RUDIRU_PUBLISHED_MEMBER(Type, name, setter, rule)
