#pragma once

class QComboBox;

namespace tavrell::shell {

/// Appends the 22 phone and e-mail slot names, slot 0 first, after whatever
/// the combo box holds already.
void FillPhoneLabelCombo(QComboBox* combo);

} // namespace tavrell::shell
