/*
 * Keeps three caption strings for the whole process: the brand prefix, the product name and the
 * title joined from them. The title is a stored copy, so SetProductTitle has to run after
 * LoadBrandNames or setProductName before productTitle shows the change.
 */
#include "foundation/Branding.h"

#include "foundation/IniFile.h"

#include <QDir>

namespace tavrell {

namespace {
QString g_brand = QStringLiteral(" ");
QString g_product = QStringLiteral("Tavrell");
QString g_windowTitle = QStringLiteral(" Tavrell");
} // namespace

QString brandFilePath()
{
    return QDir(programFolder()).filePath(QStringLiteral("nembra.brand"));
}

void LoadBrandNames()
{
    g_brand = ReadIniValue(QStringLiteral("LongBrand"), QStringLiteral("BrandName"), QString(), brandFilePath())
        + u' ';
}

QString brandName()
{
    return g_brand;
}

void setProductName(const QString& name)
{
    g_product = name;
}

QString productName()
{
    return g_product;
}

void SetProductTitle()
{
    g_windowTitle = g_brand + g_product;
}

QString productTitle()
{
    return g_windowTitle;
}

} // namespace tavrell
