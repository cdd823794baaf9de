#include "foundation/SysInfo.h"

#include "foundation/AppMsgBox.h"
#include "foundation/Branding.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"
#include "foundation/OfficeContent.h"
#include "foundation/OfficeDefaults.h"
#include "foundation/RecSet.h"
#include "foundation/Session.h"

#include <QLocale>

#include <cmath>

namespace tavrell {

bool LoadSysInfo(DBase& db, Session& session, std::unique_ptr<RecSet>& sysinfo)
{
    try {
        sysinfo = db.OpenRecordset(QStringLiteral("SELECT * FROM sysinfo"));
        sysinfo->MoveFirst();
        const QVariant stored = sysinfo->ColsWithNull(QStringLiteral("dbversion"));
        bool ok = false;
        const double v = stored.isNull() ? 0 : stored.toString().trimmed().toDouble(&ok);
        // "nan" and "inf" read as numbers, and NaN is neither older nor newer.
        if (!ok || !std::isfinite(v))
            throw DbError(DbError::Kind::TypeMismatch,
                          QStringLiteral("The database holds no readable schema version."));
        const double wanted = Schema::version().toDouble();
        const QString shown = QString::number(v, 'g', QLocale::FloatingPointShortest);
        if (v < wanted) {
            AppMsgBox(QStringLiteral("The database you are trying to open is a ") + shown
                          + QStringLiteral(" version of the database.  Use the Vornick program from your Start Menu "
                                           "to upgrade it to the new version."),
                      vbOKOnly, productTitle() + QStringLiteral(" Database Upgrade"));
            return false;
        }
        if (v > wanted) {
            AppMsgBox(QStringLiteral("The database you are trying to open is a ") + shown
                      + QStringLiteral(" version, which is more recent than the version of ") + productTitle()
                      + QStringLiteral(" you are running.  You must upgrade the program to this version before you "
                                       "can open this database."));
            return false;
        }
        // An office made before its slot rows were written gets them now.
        writeUserFieldSlots(db);
        // And an office made before a piece of the factory content existed
        // (code lists, the cash product, the bill numbering) gets it; what the
        // office has stays as it is.
        OfficeContent::instance().write(db);
        // The replica mark is read by the replication's own step once the
        // logon is through (LoadReplicaMark); until then no office is one.
        session.IsReplicaDatabase = false;
        const auto text = [&](const char* column) { return sysinfo->Cols(QString::fromLatin1(column)).toString(); };
        CompanyInfo& c = session.companyInfo;
        c.Address = text("Address");
        c.Disclaimer = text("Disclaimer");
        c.companyemail = text("companyemail");
        c.companyfax = text("companyfax");
        c.CompanyName = text("CompanyName");
        c.companyphone = text("companyphone");
        c.companywebsite = text("companywebsite");
        const QVariant delay = sysinfo->ColsWithNull(QStringLiteral("NewsDelay"));
        session.NewsDelay = delay.isNull() ? 5 : delay.toInt();
        return true;
    } catch (const DbError& e) {
        sysinfo.reset();
        HourglassOff();
        AppMsgBox(e.text());
        return false;
    }
}

} // namespace tavrell
