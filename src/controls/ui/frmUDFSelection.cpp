/*
 * Shows a column of check boxes for a field's choices and turns the ticks back into the field's
 * text. The constructor makes every box hidden; prepare then fills and shows as many as there are
 * choices and shrinks the dialog to fit. Cancelled starts out true and only OK clears it, so Esc
 * counts as cancelling.
 */
#include "controls/ui/frmUDFSelection.h"
#include "foundation/PlainTip.h"
#include "foundation/Twips.h"

#include <QCheckBox>
#include <QPushButton>

namespace tavrell::controls {

namespace {
// Rounds to the nearest pixel for sizes from 0 up: at 15 twips to the pixel, 1007 gives (1007 + 7)
// / 15 = 67.
constexpr int px(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }
} // namespace

frmUDFSelection::frmUDFSelection(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ok(new QPushButton(QStringLiteral("&OK"), this)), m_cancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QString());
    setModal(true);
    setFixedSize(px(3555), px(6660));
    for (int i = 0; i < MaxChoices; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chkSelection%1").arg(i));
        box->setGeometry(px(120), px(120 + 240 * i), px(3255), px(255));
        box->hide();
        connect(box, &QCheckBox::clicked, this, [this, i] { boxClicked(i); });
        m_boxes[static_cast<size_t>(i)] = box;
    }
    m_ok->setObjectName(QStringLiteral("cmdOkay"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_ok->setGeometry(px(1007), px(6120), px(700), px(375));
    m_cancel->setGeometry(px(1847), px(6120), px(700), px(375));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        Cancelled = false;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        reject();
    });
}

// Meant to run once per dialog: m_spare counts down from 24 and is not reset.
void frmUDFSelection::prepare(const QStringList& choices, int nNumber, const QString& sSelected, bool bSingleOnly)
{
    SingleSelection = bSingleOnly;
    // The separators around the text make whole choices match: "Red" is sought as ", Red," and so
    // is not found in "Dark Red, Blue".
    const QString selected = QStringLiteral(", ") + sSelected + u',';
    const int count = std::clamp(std::min(nNumber, static_cast<int>(choices.size())), 0, MaxChoices);
    m_choices = choices.mid(0, count);
    for (int i = 0; i < count; ++i) {
        QCheckBox* box = m_boxes[static_cast<size_t>(i)];
        // A choice is shown as defined ("R&D"): an ampersand would otherwise
        // be taken for an access key, and could take OK's or Cancel's.
        box->setText(plainMenuText(choices[i]));
        box->show();
        box->setChecked(selected.contains(QStringLiteral(", ") + choices[i] + u',', Qt::CaseSensitive));
        --m_spare;
    }
    // With 4 choices 20 boxes are spare: the height is 6660 - 5100 = 1560 twips and the buttons
    // sit at 6120 - 5000 = 1120, just below the last box, which ends at 1095.
    setFixedSize(px(3555), px(6660 - 255 * m_spare));
    m_ok->move(px(1007), px(6120 - 250 * m_spare));
    m_cancel->move(px(1847), px(6120 - 250 * m_spare));
}

void frmUDFSelection::ShowForm(const QStringList& choices, int nNumber, const QString& sSelected, bool bSingleOnly)
{
    prepare(choices, nNumber, sSelected, bSingleOnly);
    exec();
}

// Takes the names from m_choices, since the box texts were altered for display.
QString frmUDFSelection::GetSelections() const
{
    QStringList ticked;
    for (int i = 0; i < int(m_choices.size()); ++i)
        if (m_boxes[static_cast<size_t>(i)]->isChecked())
            ticked << m_choices[i];
    return ticked.join(QStringLiteral(", "));
}

// Runs on the user's clicks only, as setChecked does not emit clicked. Clicking a ticked box
// unticks it, so single mode also allows no choice at all.
void frmUDFSelection::boxClicked(int index)
{
    if (m_inClick)
        return;
    m_inClick = true;
    if (SingleSelection)
        for (int i = 0; i < MaxChoices; ++i)
            if (i != index && !m_boxes[static_cast<size_t>(i)]->isHidden())
                m_boxes[static_cast<size_t>(i)]->setChecked(false);
    m_inClick = false;
}

std::optional<QString> PickUdfChoices(QWidget* parent, const QStringList& choices, const QString& selected,
                                      bool singleOnly)
{
    frmUDFSelection dialog(parent);
    dialog.ShowForm(choices, static_cast<int>(choices.size()), selected, singleOnly);
    // Cancelling must stay distinct from OK with nothing ticked, which returns an empty text.
    if (dialog.Cancelled)
        return std::nullopt;
    return dialog.GetSelections();
}

} // namespace tavrell::controls
