#pragma once

#include <QString>

#include <utility>
#include <variant>

/// Why an operation on a file failed: the file, and the reason in words for
/// the user.
struct FileProblem
{
    /// The file the operation was for (the file written, the file read);
    /// empty for a problem met before any file (an entry that cannot be
    /// written), until the caller names the file it was for (about()).
    QString file;
    /// Why, as a Russian clause naming what the system refused ("нет прав на
    /// доступ к «…»"): the file itself, or a folder or source it needed.
    QString reason;
    /// Stopped on request (a progress callback), not failed: nothing changed.
    bool cancelled = false;
    /// Whether the reason names the file itself.
    bool namesFile = true;

    /// The problem with @p file whose @p clause names something else, or
    /// nothing (a folder that cannot be made, an entry that cannot be written).
    static FileProblem about(const QString &file, const QString &clause, bool cancelled = false)
    {
        return {file, clause, cancelled, false};
    }

    /// The reason as a clause that names the file: "«file»: reason" where the
    /// reason names something else.
    QString text() const
    {
        return namesFile || file.isEmpty() ? reason : QStringLiteral("«%1»: %2").arg(file, reason);
    }
};

/// What an operation that can fail gives back: its value, or the problem
/// that stopped it. Result<void> carries no value.
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(FileProblem problem)
        : m_state(std::in_place_index<1>, std::move(problem))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only when ok().
    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    /// The value, or @p fallback when the operation failed.
    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

    /// The problem; only when !ok().
    const FileProblem &problem() const { return std::get<1>(m_state); }

private:
    std::variant<T, FileProblem> m_state;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(FileProblem problem)
        : m_failed(true)
        , m_problem(std::move(problem))
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    /// The problem; only when !ok().
    const FileProblem &problem() const { return m_problem; }

private:
    bool m_failed = false;
    FileProblem m_problem;
};
