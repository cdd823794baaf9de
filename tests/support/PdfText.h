#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tavrell::test {

/// Whether the PDF text reader (poppler-utils, which scripts/install-deps.sh
/// installs) is there.
inline bool havePdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

/// The text of a PDF as laid out on its pages (pages apart by form feeds),
/// empty when it cannot be read. A face may draw "fi", "ffi" and the like as
/// one glyph, which reads back as a ligature character: those are spelt out,
/// so a test finds the words whichever face drew them.
inline QString pdfText(const QString& pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(reader.readAllStandardOutput());
    static const struct {
        char16_t ligature;
        const char* letters;
    } ligatures[] = {{u'\uFB00', "ff"}, {u'\uFB01', "fi"}, {u'\uFB02', "fl"}, {u'\uFB03', "ffi"},
                     {u'\uFB04', "ffl"}, {u'\uFB05', "st"}, {u'\uFB06', "st"}};
    for (const auto& l : ligatures)
        text.replace(QChar(l.ligature), QLatin1String(l.letters));
    return text;
}

} // namespace tavrell::test
