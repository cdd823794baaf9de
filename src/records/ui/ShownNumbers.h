#pragma once

#include <QString>

#include <map>

namespace tavrell::controls {
class vText;
}
namespace tavrell::records {

/// The numbers a record's boxes were filled with, as stored. A box shows a
/// few places (eight for a factor or ratio, four for a beta); a column holds
/// more (a third of a one-for-three split, a mortgage factor). A box the user
/// leaves as it was shown gives the stored number back, so that saving
/// another field never rounds it; a box typed into gives what was typed.
class ShownNumbers {
public:
    /// Fills `box` with `stored` and remembers both.
    void show(controls::vText* box, const QString& stored);
    /// The stored number while `box` shows it as it was shown, else its text.
    QString in(const controls::vText* box) const;
    /// After a save: what was typed is stored now, and is what a box left
    /// as it shows gives from here on.
    void keepTyped();

private:
    struct Shown {
        QString stored;
        QString shown;
    };
    std::map<const controls::vText*, Shown> m_numbers;
};

} // namespace tavrell::records
