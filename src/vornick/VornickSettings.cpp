/*
 * Loads and stores the utility's settings in the ini section programSection() names, and holds the
 * ini writing and path helpers. Reading and writing share the key constants, so a key cannot
 * differ between the two.
 */
#include "vornick/VornickSettings.h"

#include "foundation/IniFile.h"

namespace tavrell::vornick {

namespace {

const QString kDatabase = QStringLiteral("Database");
const QString kZipFile = QStringLiteral("ZipFile");
const QString kSpanDisks = QStringLiteral("SpanDisks");

} // namespace

VornickSettings VornickSettings::read()
{
    const QString section = programSection();
    VornickSettings settings;
    settings.database = ReadIniValue(kDatabase, section);
    settings.zipFile = ReadIniValue(kZipFile, section);
    // " 1 " and "-1" give true; "0" and "yes" give false, as toInt answers 0 for text it cannot
    // read.
    settings.spanDisks = ReadIniValue(kSpanDisks, section, QStringLiteral("0")).trimmed().toInt() != 0;
    return settings;
}

QStringList VornickSettings::write() const
{
    const QString section = programSection();
    QStringList failed;
    // A failed key does not keep the later ones from being tried.
    if (!WriteIniFileValue(kDatabase, section, database))
        failed << kDatabase;
    if (!WriteIniFileValue(kZipFile, section, zipFile))
        failed << kZipFile;
    if (!WriteIniFileValue(kSpanDisks, section, spanDisks))
        failed << kSpanDisks;
    return failed;
}

bool WriteIniFileValue(const QString& key, const QString& section, const QVariant& value, const QString& file)
{
    // QVariant would write a Boolean as "true", which read() would take for 0.
    const QString text = value.typeId() == QMetaType::Bool ? QString::number(value.toBool() ? 1 : 0) : value.toString();
    return IniFile(file.isEmpty() ? iniFilePath() : file).write(key, section.trimmed(), text);
}

QString GetFolderPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/data/office.db" gives "/data/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace tavrell::vornick
