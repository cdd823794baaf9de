#pragma once

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <memory>

namespace tavrell::shell {

/// The parameters of one report run, as far as opening report windows needs
/// them: the group, how it is run, and the chosen items (names and record ids).
class ReportParameters {
public:
    int ReportGroup = 0;
    bool PrintOnly = false;  ///< print without preview
    bool Aggregate = false;  ///< one report over all chosen items
    int CurrentNumber = 0;   ///< the number of the window being opened, 0 first

    /// Fills both lists with the chosen items and returns their number.
    int GetItems(QStringList& asNames, QList<int>& alIDs) const;
    void SetItems(const QStringList& asNames, const QList<int>& alIDs);

private:
    QStringList m_names;
    QList<int> m_ids;
};

} // namespace tavrell::shell

Q_DECLARE_METATYPE(std::shared_ptr<tavrell::shell::ReportParameters>)
