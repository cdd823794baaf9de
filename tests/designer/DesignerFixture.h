#pragma once

#include "reports/ReportGroupFixture.h"

#include "reports/designer/ControlPlacement.h"
#include "reports/designer/DesignDocument.h"
#include "reports/model/ReportDef.h"
#include "reports/render/ActiveReport1.h"
#include "reports/render/ReportFieldSource.h"
#include "reports/render/ReportLayout.h"
#include "reports/render/ReportPaginator.h"
#include "support/ScriptedMessages.h"

#include <QList>
#include <optional>
#include <ostream>

namespace tavrell::reports::design {

/// A control's rectangle as a failed expectation prints it.
inline std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << '(' << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ')';
}

} // namespace tavrell::reports::design

namespace tavrell::test {

/// A case of the save question when a design closes: whether the report is
/// edited first, the answer to the question, whether the design closes and
/// how many questions it asked.
struct CloseCase {
    const char* name;
    bool edit;
    int answer;
    bool closes;
    int questions;
};

/// The office of ReportGroupTest with stored reports to design and a
/// scripted report properties dialog: each call takes the next answer (a
/// title to accept, or nullopt to cancel); without answers it accepts as is.
class DesignerTest : public ReportGroupTest {
protected:
    reports::DesignServices services()
    {
        reports::DesignServices s;
        s.groups = m_groups.get();
        s.session = &m_session;
        s.reportProperties = [this](reports::ReportDef& def, bool isNew) {
            m_propertiesAsked << isNew;
            if (m_propertyAnswers.isEmpty())
                return true;
            const std::optional<QString> answer = m_propertyAnswers.takeFirst();
            if (!answer)
                return false;
            def.setName(*answer);
            return true;
        };
        return s;
    }

    static reports::ReportControl control(const QString& text, int section, int top, int left)
    {
        reports::ReportControl c;
        c.ControlType = reports::ReportControlKind::Label;
        c.Data = text;
        c.DataDesc = text;
        c.ContainerIndex = section;
        c.RelTop = top;
        c.RelLeft = left;
        c.Width = 1440;
        c.Height = 240;
        c.FontName = QStringLiteral("Arial");
        c.FontSize = 10;
        return c;
    }

    /// Stores a report of five sections (heights 300 to 700) with `controls`
    /// labels, each in section i % 5; returns its id.
    qint32 storeReport(const QString& name, int owner = Me, int controls = 2,
                       reports::ReportGroupKind group = reports::ReportGroupKind::Contact)
    {
        reports::ReportDef def(db());
        def.setName(name);
        def.setUserID(QString::number(owner));
        def.setReportType(reports::ReportKind{0});
        def.setReportGroup(group);
        def.TopMargin = 1;
        def.BottomMargin = 1;
        def.LeftMargin = 0.75;
        def.RightMargin = 0.75;
        def.Orientation = 1;
        for (int i = 0; i < 5; ++i) {
            reports::ReportSection s;
            s.Height = 300 + 100 * i;
            s.BackColor = 0xFFFFFF;
            s.Data = QStringLiteral("Section %1").arg(i + 1);
            int at = -1;
            def.AddSection(s, at);
        }
        QList<reports::ReportControl> list;
        for (int i = 0; i < controls; ++i)
            list << control(QStringLiteral("Label %1").arg(i + 1), i % 5, 20 + i, 100 * (i % 50));
        EXPECT_TRUE(def.Save(true, list));
        return def.id();
    }

    reports::ReportDef& cached(qint32 id, reports::ReportGroupKind group = reports::ReportGroupKind::Contact)
    {
        // A report stored after the group was read comes with a new reading.
        if (!m_groups->LoadReportGroup(group).contains(id))
            m_groups->LoadReportGroup(group, true);
        return m_groups->LoadReportGroup(group).ItemByID(id);
    }

    QString storedName(qint32 id)
    {
        return db().scalar(QStringLiteral("SELECT Name FROM reports WHERE id = ?"), {id}).toString();
    }

    int storedControls(qint32 id)
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM rptcntls WHERE RptID = ? AND ctltype <> 3 AND ctltype <> 8"), {id})
            .toInt();
    }

    /// Runs a definition over one row without report tables (labels and
    /// the report's title only) and returns its pages; `error` receives what
    /// the run reported.
    static std::vector<reports::ReportPage> runLabels(reports::ReportDef& def, QString& error)
    {
        class LabelsOnly : public reports::ReportFieldSource {
        public:
            std::optional<reports::ReportFieldInfo> field(const QString&, const QString&) const override { return std::nullopt; }
            QList<reports::ReportFieldColumn> reportFields() const override
            {
                return {{QStringLiteral("reportfields.ReportTitle"), 0}};
            }
            QString codeText(const QString&, const QString&, const QVariant&) const override { return {}; }
            QImage codeImage(const QString&, const QString&, int) const override { return {}; }
        };
        LabelsOnly fields;
        reports::ActiveReport1 report(fields);
        report.SourceReport = &def;
        auto data = reports::BuildReportLayout(def, report);
        data->AddField(QStringLiteral("a.name"), false, true);
        data->AddNew();
        data->MoveFirst();
        reports::ReportPaginator paginator(report);
        paginator.setShowErrors(false);
        paginator.runToEnd();
        error = paginator.errorText();
        return paginator.takePages();
    }

    QList<std::optional<QString>> m_propertyAnswers;
    QList<bool> m_propertiesAsked;
};

} // namespace tavrell::test
