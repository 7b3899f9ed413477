#include "SettingsFile.h"

#include "Cp1251.h"
#include "FileCopy.h"
#include "InputFile.h"
#include "TextHelpers.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace SettingsFile {

bool save(const QString &file, const QString &dicPath, QString *error)
{
    QString refusal;
    QByteArray bytes("\"");
    const qsizetype bad = Cp1251::encodeAppend(dicPath, bytes);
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
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    bytes.append("\"\r\n");
    return FileCopy::write(file, bytes, error);
}

QString parse(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    const bool quoted = i < bytes.size() && bytes[i] == '"';
    const qsizetype begin = quoted ? i + 1 : i;
    qsizetype end = begin;
    // A quoted field ends at its closing quote; one left open, at its line's end.
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n'
           && bytes[end] != (quoted ? '"' : ','))
        ++end;
    const QString field = Cp1251::decode(bytes.data() + begin, std::size_t(end - begin));
    return quoted ? field : field.trimmed();
}

QString load(const QString &file, QString *error)
{
    QString reason;
    const auto bytes = InputFile::readFile(file, maxSize, &reason);
    if (!bytes) {
        // A missing file is no fault: the program has not remembered a path yet.
        struct stat st{};
        if (error && (::lstat(QFile::encodeName(file).constData(), &st) == 0 || errno != ENOENT))
            *error = reason;
        return {};
    }
    return parse(*bytes);
}

QString load(const QString &file)
{
    return load(file, nullptr);
}

} // namespace SettingsFile
