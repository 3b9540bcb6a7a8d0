// SPDX-License-Identifier: MIT
#pragma once

// How a function that can fail says so, in every layer: it returns an Outcome when nothing comes back and a
// Result<T> when a value does, and a failure carries the Problem the window tells the user. Nothing below the
// windows shows a problem itself; the window decides how to tell it. A problem callback is used only where a
// long-lived object reports on many operations of its own (a record view's problem handler), never for one call.

#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

// A failure as the window must tell it to the user.
struct Problem {
    // What happened, so that the window can choose how to tell it: a refusal the user expects in shared work (a
    // row held or changed elsewhere) is told differently from a failure.
    enum class Kind {
        HeldByOther, // the row carries another workstation's stamp: nothing was written
        RowGone,     // the row was deleted by another workstation: the change was not stored
        Changed,     // another workstation changed the same fields since they were read: the change was not stored
        NoIdentity,  // the identity was cleared: the row keeps the identity it has
        CannotOpen,  // the location is not a usable register
        Engine,      // the database engine refused a statement (locked past the timeout, disk full, ...)
        Failed,      // the system refused (a file, a folder, a printer): the text says why
    };
    Kind kind = Kind::Failed;
    QString text;
    QString title; // empty: the window tells it under its own title
};

// Success, or the problem of an operation that gives nothing back.
class [[nodiscard]] Outcome {
public:
    Outcome() = default;
    // Implicit, so that a function hands on a problem as it got it.
    Outcome(Problem problem) : m_problem(std::move(problem)), m_failed(true) {}

    static Outcome success() { return {}; }
    static Outcome failure(QString text, QString title = {}) {
        return Problem{Problem::Kind::Failed, std::move(text), std::move(title)};
    }

    // A failure is a failure even when whoever failed found no words for it.
    bool ok() const { return !m_failed; }
    // Only when not ok() (an empty problem otherwise).
    const Problem& problem() const { return m_problem; }

private:
    Problem m_problem;
    bool m_failed = false;
};

template <typename T> class Result;

// What a Result<T> takes as its value: anything a T is made from, but not a problem or another Result.
template <typename U, typename T>
concept ValueFor = std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Problem> &&
                   !std::same_as<std::remove_cvref_t<U>, Result<T>>;

// A value, or the problem that kept it from coming back.
template <typename T> class [[nodiscard]] Result {
public:
    // Implicit both ways, so that a function returns its value or its problem as it is.
    template <ValueFor<T> U = T> Result(U&& value) : m_value(std::forward<U>(value)) {}
    Result(Problem problem) : m_problem(std::move(problem)) {}

    static Result failure(QString text, QString title = {}) {
        return Problem{Problem::Kind::Failed, std::move(text), std::move(title)};
    }

    bool ok() const { return m_value.has_value(); }
    // Only when ok().
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

    // Only when not ok() (an empty problem otherwise).
    const Problem& problem() const { return m_problem; }

private:
    std::optional<T> m_value;
    Problem m_problem;
};

} // namespace corvane
