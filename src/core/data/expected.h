#pragma once
// A value, or the reason there is none. Reading and writing files fail for reasons that only the
// reader knows ("... does not appear to be a text file.") or only the system knows ("Permission
// denied", "No space left on device"); returned beside the value, the reason reaches the message
// box or the command line's one-line error instead of being lost in a bare false.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantric {

// Why something failed, in words for the user.
struct Failure {
    // The text the user reads: a whole sentence where the failing function knows what the user
    // asked for ("Error reading file data.txt"), or the system's reason ("Permission denied")
    // where the caller frames it ("cannot write out.txt: Permission denied").
    std::string message;
    // The heading of a message box that shows it ("Import Error"); empty when the caller chooses.
    std::string title = {};
};

// Either a T or an E (by default a Failure). Tests as true when it holds the value. Reading the
// value of a failure (or the failure of a value) throws std::bad_variant_access.
template <class T, class E = Failure>
class Expected {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, E>, "a value and a failure of one type cannot be told apart");

public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// Success with nothing to return, or the failure.
template <class E>
class Expected<void, E> {
public:
    Expected() = default;
    Expected(E failure) : failure_(std::move(failure)) {}

    bool has_value() const { return !failure_.has_value(); }
    explicit operator bool() const { return has_value(); }

    const E& error() const {
        if (!failure_) throw std::bad_variant_access();
        return *failure_;
    }

private:
    std::optional<E> failure_;
};

}  // namespace vantric
