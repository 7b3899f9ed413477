#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Whole-file reads and writes for the tests.
namespace TestFiles {

/// The bytes of @p path, or "<unreadable>" when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

/// Writes @p bytes to @p path, replacing it; false when that fails.
inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// "ok" for an operation that succeeded, otherwise the reason it gives: for
/// any Result<T>.
template<typename Result>
QString reasonOf(const Result &result)
{
    return result ? QStringLiteral("ok") : result.problem().reason;
}

} // namespace TestFiles
