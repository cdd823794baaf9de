#pragma once

#include <QString>

namespace tavrell {

/// The brand name that goes in front of the product name in captions: key
/// LongBrand of section [BrandName] in nembra.brand beside the program,
/// kept with one blank appended (a single blank when there is none).
void LoadBrandNames();
QString brandName();

/// "Tavrell" in the main program.
void setProductName(const QString& name);
QString productName();

/// The brand name (with its blank) followed by the product name.
void SetProductTitle();
QString productTitle();

/// Where nembra.brand is looked for: the program folder.
QString brandFilePath();

} // namespace tavrell
