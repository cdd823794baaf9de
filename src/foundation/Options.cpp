#include "foundation/Options.h"

#include "foundation/AppMsgBox.h"
#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell {

namespace {

QString quoted(const QString& text)
{
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

QString valueColumn(int tag)
{
    return QStringLiteral("value%1").arg(tag);
}

} // namespace

OptionsStore::OptionsStore(DBase& db) : m_db(db) {}

OptionsStore::~OptionsStore() = default;

void OptionsStore::LoadOptions(int userId)
{
    m_userId = userId;
    m_cursor = m_db.OpenRecordset(
        QStringLiteral("SELECT * FROM options WHERE userid = ? OR userid = 0 ORDER BY section, userid"), {userId});
    if (!m_cursor->eof()) {
        m_cursor->MoveLast();
        m_cursor->MoveFirst();
    }
}

void OptionsStore::close()
{
    m_cursor.reset();
}

bool OptionsStore::findRow(const QString& section, bool shared) const
{
    return m_cursor->FindRecord(QStringLiteral("section = ") + quoted(section), QStringLiteral("section"), section,
                                QStringLiteral("userid"), shared ? 0 : m_userId);
}

QVariant OptionsStore::GetOption(int tag, const QString& section, const QVariant& defaultValue, bool shared) const
{
    if (!m_cursor)
        return defaultValue;
    if (!findRow(section, shared))
        return defaultValue;
    const QVariant v = m_cursor->Cols(valueColumn(tag));
    if (v.toString().isEmpty())
        return defaultValue;
    return v;
}

bool OptionsStore::SaveOption(int tag, const QString& section, const QVariant& value, bool shared)
{
    if (tag < 1 || tag > 25) {
        AppMsgBox(QStringLiteral("Error in saving options.  Option tag out of bounds."), vbOKOnly);
        return false;
    }
    if (!m_cursor)
        return false;
    try {
        if (findRow(section, shared)) {
            m_cursor->Edit();
        } else {
            m_cursor->AddNew();
            m_cursor->setCols(QStringLiteral("userid"), shared ? 0 : m_userId);
            m_cursor->setCols(QStringLiteral("section"), section);
        }
        m_cursor->setCols(valueColumn(tag), value.toString());
        m_cursor->Update();
        return true;
    } catch (const DbError&) {
        // A locked row or a lost connection: the value is not stored, and the
        // cursor is left without a pending change.
        m_cursor->CancelUpdate();
        return false;
    }
}

OptionsStore& sessionOptions()
{
    static OptionsStore store(DBase::Current());
    return store;
}

void LoadOptions(int userId)
{
    sessionOptions().LoadOptions(userId);
}

QVariant GetOption(int tag, const QString& section, const QVariant& defaultValue, bool shared)
{
    return sessionOptions().GetOption(tag, section, defaultValue, shared);
}

bool SaveOption(int tag, const QString& section, const QVariant& value, bool shared)
{
    return sessionOptions().SaveOption(tag, section, value, shared);
}

} // namespace tavrell
