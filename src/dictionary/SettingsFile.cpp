/*
 * Keeps one dictionary path as a quoted Windows-1251 field. save() encodes the path, refuses what
 * the format cannot carry, and only then hands the bytes to FileCopy::write(). load() reads the
 * file under the same maxSize limit and passes the bytes to parse(), which touches no file itself.
 */
#include "SettingsFile.h"

#include "Cp1251.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "TextHelpers.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace SettingsFile {

Result<void> save(const QString &file, const QString &dicPath)
{
    QString refusal;
    QByteArray bytes("\"");
    const qsizetype bad = Cp1251::encodeAppend(dicPath, bytes);
    // The size test comes last because it counts on the whole path being encoded, which holds once
    // bad is negative. Its 3 stands for the closing quote, CR and LF still to come: of 65536
    // bytes, the path may take 65532 beside the opening quote.
    if (bad >= 0)
        refusal = QStringLiteral("Путь «%1» содержит символ %2, который нельзя записать в кодировке Windows-1251.")
                      .arg(dicPath, characterAt(dicPath, bad));
    else if (dicPath.contains(u'"'))
        refusal = QStringLiteral("Путь «%1» содержит двойную кавычку, которую файл настроек сохранить не может.")
                      .arg(dicPath);
    else if (dicPath.contains(u'\r') || dicPath.contains(u'\n'))
        refusal = QStringLiteral("Путь «%1» содержит перевод строки, который файл настроек сохранить не может.")
                      .arg(dicPath);
    else if (bytes.size() + 3 > maxSize)
        refusal = QStringLiteral("Путь слишком длинный для файла настроек: вместе с ним файл был бы больше %1 КБ.")
                      .arg(maxSize / 1024);
    if (!refusal.isEmpty())
        return FileProblem::about(file, refusal);
    bytes.append("\"\r\n");
    if (const Result<Replaced> written = FileCopy::write(file, bytes); !written)
        return written.problem();
    return {};
}

QString parse(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    const bool quoted = i < bytes.size() && bytes[i] == '"';
    const qsizetype begin = quoted ? i + 1 : i;
    // A comma ends only an unquoted field: "a,b" in quotes gives a,b, without them just a.
    qsizetype end = begin;
    // A quoted field ends at its closing quote; one left open, at its line's end.
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n'
           && bytes[end] != (quoted ? '"' : ','))
        ++end;
    const QString field = Cp1251::decode(bytes.data() + begin, std::size_t(end - begin));
    return quoted ? field : field.trimmed();
}

Result<QString> load(const QString &file)
{
    const Result<QByteArray> bytes = InputFile::readFile(file, maxSize);
    if (!bytes) {
        // A missing file is no fault: the program has not remembered a path yet.
        struct stat st{};
        // lstat() does not follow links, so a link whose target is missing counts as there and its
        // problem is reported.
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 && errno == ENOENT)
            return QString();
        return bytes.problem();
    }
    return parse(*bytes);
}

} // namespace SettingsFile
