#include "foundation/OfficeContent.h"

#include "foundation/DBase.h"

namespace tavrell {

OfficeContent& OfficeContent::instance()
{
    static OfficeContent content;
    return content;
}

void OfficeContent::add(const QString& name, Step step)
{
    for (Named& n : m_steps)
        if (n.name == name) {
            n.step = std::move(step);
            return;
        }
    m_steps.append({name, std::move(step)});
}

void OfficeContent::remove(const QString& name)
{
    m_steps.removeIf([&](const Named& n) { return n.name == name; });
}

QStringList OfficeContent::names() const
{
    QStringList out;
    for (const Named& n : m_steps)
        out << n.name;
    return out;
}

void OfficeContent::write(DBase& db) const
{
    if (m_steps.isEmpty())
        return;
    DBase::Transaction tx(db);
    // Two workstations opening an office that lacks something at the same
    // moment would both add it: the first holds the one system row until its
    // content is in, and the second then finds it there. SQLite has one
    // writer at a time anyway.
    if (db.engine() == Engine::PostgreSQL)
        db.run(QStringLiteral("SELECT id FROM sysinfo FOR UPDATE"), {},
            /*forwardOnly*/ true);
    for (const Named& n : m_steps)
        n.step(db);
    tx.commit();
}

QList<FactoryChoice> factoryChoices(std::initializer_list<const char*> texts)
{
    QList<FactoryChoice> out;
    for (const char* t : texts)
        out.append({QString::fromUtf8(t)});
    return out;
}

int addFactoryChoices(DBase& db, const QString& tag, const QList<FactoryChoice>& entries)
{
    if (entries.isEmpty() || db.scalar(QStringLiteral("SELECT 1 FROM choices WHERE tag = ?"), {tag}).isValid())
        return 0;
    QList<QVariantList> rows;
    rows.reserve(entries.size());
    int code = 0;
    for (const FactoryChoice& e : entries)
        rows << QVariantList {tag, e.text, ++code, e.map};
    return db.bulkInsert(QStringLiteral("choices"),
        {QStringLiteral("tag"), QStringLiteral("Descrpn"), QStringLiteral("idx"), QStringLiteral("Map")}, rows);
}

} // namespace tavrell
