#pragma once

class QComboBox;

namespace tavrell::trading {

// The combo boxes of the posting dialog and the code-list editor. Each
// appends to what the combo holds and then selects its first item.

/// The transaction types the posting dialog offers, in posting order, each
/// with its code as item data.
void FillTransTypeCombo(QComboBox* combo);
/// The 24 security types; the list position is the code - 1.
void FillSecurityTypeCombo(QComboBox* combo);
/// The risk categories "A" to "H"; the list position is the category - 1.
void FillRiskCatCombo(QComboBox* combo);

} // namespace tavrell::trading
