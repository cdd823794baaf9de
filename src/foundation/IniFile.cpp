#include "foundation/IniFile.h"

#include "foundation/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>


namespace tavrell {

namespace {

QString g_iniPath;
QString g_programFolder;

struct Line {
    enum Kind { Section, Key, Other } kind = Other;
    QString name;
    QString value;
};

// A line of the file, read from its bytes: a byte-order mark (which some
// editors put at the start of a file) and a carriage return are no part of it.
Line parse(QByteArray raw)
{
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    const QString t = QString::fromUtf8(raw).trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return {Line::Section, t.mid(1, t.size() - 2).trimmed(), {}};
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return {};
    QString value = t.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return {Line::Key, t.left(eq).trimmed(), value};
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString stored(const QString& value)
{
    const bool quote = !value.isEmpty()
        && (value.front().isSpace() || value.back().isSpace() || (value.startsWith(u'"') && value.endsWith(u'"')));
    return quote ? u'"' + value + u'"' : value;
}

} // namespace

QList<QByteArray> IniFile::lines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> result = f.readAll().split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QString IniFile::read(const QString& key, const QString& section, const QString& defaultValue) const
{
    const QString wanted = section.trimmed();
    bool inSection = false;
    for (const QByteArray& raw : lines()) {
        const Line l = parse(raw);
        if (l.kind == Line::Section)
            inSection = same(l.name, wanted);
        else if (inSection && l.kind == Line::Key && same(l.name, key.trimmed()))
            return l.value.isEmpty() ? defaultValue : l.value;
    }
    return defaultValue;
}

bool IniFile::write(const QString& key, const QString& section, const QString& value)
{
    if (value.contains(u'\n') || value.contains(u'\r') || key.trimmed().isEmpty() || key.contains(u'='))
        return false;
    const QString wanted = section.trimmed();
    QList<QByteArray> all = lines();
    // The lines this write does not touch keep their bytes: another
    // program's section may hold text in another encoding, which a round
    // trip through Unicode would turn into replacement characters. A file
    // whose lines end in CR LF gets its new lines so too.
    const bool crlf = !all.isEmpty() && all.first().endsWith('\r');
    const QByteArray newLine = (key.trimmed() + u'=' + stored(value)).toUtf8() + (crlf ? "\r" : "");

    qsizetype sectionAt = -1, lastInSection = -1, keyAt = -1;
    for (qsizetype i = 0; i < all.size() && keyAt < 0; ++i) {
        const Line l = parse(all[i]);
        if (l.kind == Line::Section) {
            if (sectionAt >= 0)
                break;
            if (same(l.name, wanted))
                sectionAt = lastInSection = i;
        } else if (sectionAt >= 0) {
            if (l.kind == Line::Key && same(l.name, key.trimmed()))
                keyAt = i;
            else if (!all[i].trimmed().isEmpty())
                lastInSection = i;
        }
    }
    if (keyAt >= 0) {
        all[keyAt] = newLine;
    } else if (sectionAt >= 0) {
        all.insert(lastInSection + 1, newLine);
    } else {
        if (!all.isEmpty() && !all.last().trimmed().isEmpty())
            all << (crlf ? QByteArray("\r") : QByteArray());
        all << (u'[' + wanted + u']').toUtf8() + (crlf ? "\r" : "") << newLine;
    }

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const bool isNew = !QFileInfo::exists(m_path);
    QByteArray content;
    for (const QByteArray& l : std::as_const(all))
        content += l + '\n';
    // Every write is checked and the new text reaches the disk before it
    // replaces the old file: a full disk keeps the old file whole (an
    // unchecked buffered write would put an empty file in its place).
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The settings name the office database and the logon: a new file is
    // the user's own (an existing one keeps the permissions it was given).
    if (isNew)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return writeWhole(f, content) && commitWhole(f);
}

QString iniFilePath()
{
    if (!g_iniPath.isEmpty())
        return g_iniPath;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("ostavo.ini"));
}

void setIniFilePath(const QString& path)
{
    g_iniPath = path;
}

QString programFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void setProgramFolder(const QString& folder)
{
    g_programFolder = folder;
}

QString programSection()
{
    return QDir::toNativeSeparators(programFolder()) + QDir::separator();
}

QString StripNulls(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString ReadIniValue(const QString& key, const QString& section, const QString& defaultValue, const QString& file)
{
    return IniFile(file.isEmpty() ? iniFilePath() : file).read(key, section, defaultValue);
}

bool WriteIniValue(const QString& key, const QString& section, const QString& value)
{
    return IniFile(iniFilePath()).write(key, section, value);
}

} // namespace tavrell
