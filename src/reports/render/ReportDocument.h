#pragma once

#include "reports/render/ReportPage.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tavrell::reports {

/// Report documents (.rdf): the rendered pages of a report kept in a file,
/// so that they can be shown and printed again later exactly as they were.
///
/// The format is our own and versioned: the magic "TAVRRDF" and a line feed,
/// the format version (16 bits), 16 reserved bits, the length of the body
/// (64 bits) and the body: the pages with their paper and items, every
/// variable part preceded by its length, pictures as PNG, all big-endian.
/// Reading trusts no length: every count and length is checked against what
/// the body still holds before anything is allocated or read, so a foreign,
/// truncated or damaged file is refused with a message and never read past
/// its declared lengths. A document of a newer version is refused as such.
class ReportDocument {
public:
    static constexpr quint16 Version = 1;

    /// The bytes of a document holding `pages`.
    static QByteArray toBytes(const std::vector<ReportPage>& pages);
    /// The pages of a document; false, with the reason for the user in `error`, when it is not one this program reads.
    static bool fromBytes(const QByteArray& bytes, std::vector<ReportPage>& pages, QString* error);

    /// Writes a document to `path` (through a temporary file in its folder,
    /// readable by its owner only); false with the reason.
    static bool save(const std::vector<ReportPage>& pages, const QString& path, QString* error);
    /// Reads the document at `path`; false with the reason, `pages` untouched.
    static bool load(const QString& path, std::vector<ReportPage>& pages, QString* error);
};

} // namespace tavrell::reports
