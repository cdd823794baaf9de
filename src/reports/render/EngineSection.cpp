/*
 * Stores a section's controls in order of placement with a name index beside them, and fixes the
 * order of the eleven section names. The index holds positions, not pointers, so it stays right
 * when the vector reallocates.
 */
#include "reports/render/EngineSection.h"

#include "reports/model/ReportError.h"

namespace tavrell::reports {

// The returned reference, like the pointers from control(), may dangle after the next addControl.
// Only this method fills the index, so a control must keep the Name it was added with.
EngineControl& EngineSection::addControl(const EngineControl& control)
{
    if (m_index.contains(control.Name))
        throw ReportError(QStringLiteral("The section %1 already has a control named %2.").arg(Name, control.Name));
    m_index.insert(control.Name, int(m_controls.size()));
    m_controls.push_back(control);
    return m_controls.back();
}

EngineControl* EngineSection::control(const QString& name)
{
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_controls[size_t(*it)];
}

const EngineControl* EngineSection::control(const QString& name) const
{
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_controls[size_t(*it)];
}

const std::array<QString, SectionCount>& sectionNames()
{
    // The order must match the Section constants: "GroupHeader2" stands at 3, which is header(2),
    // and "GroupFooter2" at 7, which is footer(2).
    static const std::array<QString, SectionCount> names = {
        QStringLiteral("ReportHeader"), QStringLiteral("PageHeader"),   QStringLiteral("GroupHeader1"),
        QStringLiteral("GroupHeader2"), QStringLiteral("GroupHeader3"), QStringLiteral("Detail"),
        QStringLiteral("GroupFooter3"), QStringLiteral("GroupFooter2"), QStringLiteral("GroupFooter1"),
        QStringLiteral("PageFooter"),   QStringLiteral("ReportFooter"),
    };
    return names;
}

int sectionIndex(const QString& name)
{
    const auto& names = sectionNames();
    for (int i = 0; i < SectionCount; ++i)
        if (names[size_t(i)] == name)
            return i;
    return -1;
}

} // namespace tavrell::reports
