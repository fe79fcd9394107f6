#pragma once
// Event handlers end at their first uncaught error, which the standard error report shows; the
// program then goes on. The error is caught where the handler is called, because an exception
// that travels through Qt's signal and slot machinery is undefined behaviour in Qt's own words.
// BrovintaApplication::notify() stays as the last net for errors raised outside a handler.
//
//     platform::connectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
//     platform::connectHandler(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
//
// The slot takes as many of the signal's arguments as it declares, as with QObject::connect.
#include <QObject>
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

// Shows the standard error report for the exception being handled. Call inside a catch block.
void reportCurrentException();

namespace detail {

template <class Receiver, class Method> struct GuardedMethod {
    Receiver* receiver;
    Method method;
    // Constrained, so that QObject::connect counts the arguments the method takes.
    template <class... Args>
    requires std::invocable<Method, Receiver*, Args...>
    void operator()(Args&&... args) const {
        try {
            std::invoke(method, receiver, std::forward<Args>(args)...);
        } catch (...) {
            reportCurrentException();
        }
    }
};

template <class Function> struct GuardedFunction {
    mutable Function function;
    template <class... Args>
    requires std::invocable<Function&, Args...>
    void operator()(Args&&... args) const {
        try {
            std::invoke(function, std::forward<Args>(args)...);
        } catch (...) {
            reportCurrentException();
        }
    }
};

} // namespace detail

// Connects `signal` of `sender` to a member function of `receiver`, or to a callable that lives
// as long as `receiver` (the context object), catching what the handler throws.
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection connectHandler(const Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
    if constexpr (std::is_member_function_pointer_v<Slot>)
        return QObject::connect(sender, signal, receiver,
                                detail::GuardedMethod<Receiver, Slot>{receiver, slot}, type);
    else
        return QObject::connect(sender, signal, receiver, detail::GuardedFunction<Slot>{std::move(slot)},
                                type);
}

} // namespace platform
