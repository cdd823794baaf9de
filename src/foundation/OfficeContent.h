#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace tavrell {

class DBase;

/// The factory content of an office: what each subsystem gives a new office
/// so that it is ready to work from the first logon (its code lists, the cash
/// product, the bill numbering ...). A subsystem adds one named step from its
/// install function; the steps run in the transaction that creates a new
/// office, and again when an office is opened, so that an office made before
/// a step existed gets what it lacks.
///
/// A step adds only what the office does not have yet and never changes or
/// removes what it has: running it twice adds nothing the second time.
class OfficeContent {
public:
    using Step = std::function<void(DBase& db)>;

    /// The program's steps.
    static OfficeContent& instance();

    /// Adds a step; a name added again replaces its step. Steps run in the
    /// order added.
    void add(const QString& name, Step step);
    /// Removes a step; nothing when there is none of that name.
    void remove(const QString& name);
    QStringList names() const;

    /// Runs every step in one transaction (a savepoint inside an open one):
    /// all the content lands or none. Throws DbError when a step fails.
    void write(DBase& db) const;

private:
    struct Named {
        QString name;
        Step step;
    };
    QList<Named> m_steps;
};

/// One entry of a factory code list.
struct FactoryChoice {
    QString text;
    qint32 map = 0;
};

/// Entries with the texts and no map value, in the order given.
QList<FactoryChoice> factoryChoices(std::initializer_list<const char*> texts);

/// Writes the entries of code list `tag` (codes 1, 2 ... in the order given)
/// when the office has no entry of that list; a list the office already
/// holds, even a single entry of it, is the office's own and stays as it is.
/// Returns the number of entries written. Throws DbError.
int addFactoryChoices(DBase& db, const QString& tag, const QList<FactoryChoice>& entries);

} // namespace tavrell
