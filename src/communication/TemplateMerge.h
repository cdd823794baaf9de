#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrell::communication {

/// The document formats a template may be written in.
enum class TemplateFormat { Rtf, Docx, Odt };

/// What a merge makes of its records (the numbers are the merge types the
/// word-processor commands hand on): a copy of the document per record,
/// labels over the page grid of the template's first table, an envelope per page.
enum class MergeLayout { Document = 0, Labels = 1, Envelopes = 2 };

/// The file suffix of a format ("rtf", "docx", "odt").
QString formatSuffix(TemplateFormat format);
/// The format of a file name by its suffix, else by its first bytes; false when it is none.
bool formatOfFile(const QString& path, const QByteArray& content, TemplateFormat& format);

/// Asked how far a merge has come; false stops it.
using MergeProgress = std::function<bool(qint64 done, qint64 total)>;

/// A merge template: a letter, label or envelope document in RTF, DOCX or
/// ODT whose merge fields are «field» or <<field>> (also when the word
/// processor split them over several runs of text) and, in DOCX, MERGEFIELD
/// fields. Fields name a catalogue field; `bind` says which column of the
/// merged rows each name stands for. Values are placed as text, escaped for
/// the format: nothing in a value changes the document's structure.
class TemplateMerge {
public:
    TemplateMerge();
    ~TemplateMerge();
    TemplateMerge(TemplateMerge&&) noexcept;
    TemplateMerge& operator=(TemplateMerge&&) noexcept;

    /// Reads a template file. Throws CommunicationError.
    static TemplateMerge load(const QString& path);
    /// Reads a template from its content. Throws CommunicationError.
    static TemplateMerge fromContent(TemplateFormat format, const QByteArray& content);

    TemplateFormat format() const;
    /// The field names as written in the template, each once, in order.
    QStringList fieldNames() const;
    /// Binds each field name to a column of the merged rows (-1: unknown,
    /// the field is left visible as written). Returns the unknown names, once each.
    QStringList bind(const std::function<int(const QString& name)>& column);
    /// The labels on one page: the cells of the template's first table (1 without a table).
    int labelsPerPage() const;

    /// The merged document: `rows` hold the values of the bound columns as
    /// texts. Documents and envelopes give one copy per row with a page
    /// break between; labels fill the page grid row by row. Nothing for no
    /// rows. Throws CommunicationError; an empty result when `progress` stopped it.
    QByteArray merge(MergeLayout layout, const QList<QStringList>& rows, const MergeProgress& progress = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// A zip package's entries, in order, for the DOCX and ODT templates.
struct PackageEntry {
    QString name;
    QByteArray content;
    bool stored = false;  ///< written uncompressed (an ODT's mimetype)
};
/// Throws CommunicationError.
QList<PackageEntry> readPackage(const QByteArray& zip);
/// Throws CommunicationError.
QByteArray writePackage(const QList<PackageEntry>& entries);

} // namespace tavrell::communication
