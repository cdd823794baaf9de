#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace tavrell {

/// The sections of the options store.
namespace OptionSection {
inline const QString Options = QStringLiteral("Options");
inline const QString Options2 = QStringLiteral("Options2");
inline const QString Defaults = QStringLiteral("Defaults");
inline const QString Dialer = QStringLiteral("Dialer");
inline const QString GlobalSetup = QStringLiteral("GlobalSetup"); ///< the shared row (userid 0)
inline const QString System = QStringLiteral("System");
inline const QString Planner = QStringLiteral("Planner");
inline const QString Reports = QStringLiteral("Reports");
inline const QString IO = QStringLiteral("IO");
inline const QString UDFOrder = QStringLiteral("UDFOrder");
inline const QString Lookups = QStringLiteral("Lookups");
/// "RecentID" and "RecentName" followed by the number of a recent list (0 to 5).
inline QString recentId(int list) { return QStringLiteral("RecentID%1").arg(list); }
inline QString recentName(int list) { return QStringLiteral("RecentName%1").arg(list); }
} // namespace OptionSection

/// One value of the catalogue: where it lives, what it means and the default
/// its readers pass to GetOption.
struct OptionEntry {
    QString section;
    int tag = 0;
    QVariant defaultValue;
    bool shared = false;
    QString meaning;
};

/// Every value the main program keeps in the options store whose default is
/// fixed. Defaults that depend on the machine (the screen size, the program
/// folder) are left to their readers and absent here.
const QList<OptionEntry>& optionCatalogue();

/// The catalogue entry of a value, or nullptr for one the catalogue does not list.
const OptionEntry* findOption(const QString& section, int tag);

/// GetOption with the catalogue's default and row (user or shared).
QVariant GetCatalogueOption(const QString& section, int tag);

} // namespace tavrell
