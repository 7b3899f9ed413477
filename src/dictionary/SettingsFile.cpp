#include "SettingsFile.h"

#include "Cp1251.h"
#include "FileCopy.h"

#include <QFile>

namespace SettingsFile {

bool save(const QString &file, const QString &dicPath, QString *error)
{
    QByteArray bytes("\"");
    const qsizetype bad = Cp1251::encodeAppend(dicPath, bytes);
    if (bad >= 0) {
        if (error)
            *error = QStringLiteral("Путь «%1» содержит символ «%2», который нельзя записать в кодировке Windows-1251.")
                         .arg(dicPath, dicPath.at(bad));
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
    if (i < bytes.size() && bytes[i] == '"') {
        const qsizetype begin = i + 1;
        qsizetype end = bytes.indexOf('"', begin);
        if (end < 0)
            end = bytes.size();
        return Cp1251::decode(bytes.data() + begin, std::size_t(end - begin));
    }
    qsizetype end = i;
    while (end < bytes.size() && bytes[end] != ',' && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return Cp1251::decode(bytes.data() + i, std::size_t(end - i)).trimmed();
}

QString load(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // A settings file holds one short path; anything past 64 KiB is not ours.
    return parse(in.read(64 * 1024));
}

} // namespace SettingsFile
