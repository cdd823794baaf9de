#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <algorithm>
#include <functional>

namespace tavrell::performance {

/// Ids go into IN lists in slices of this many bound values.
inline constexpr qsizetype IdSlice = 500;

/// Runs `read` once per slice of `ids`, with the slice's bound values first.
inline void forIdSlices(const QList<qint32>& ids, const std::function<void(qsizetype count, QVariantList params)>& read)
{
    for (qsizetype at = 0; at < ids.size(); at += IdSlice) {
        QVariantList params;
        for (qsizetype i = at; i < std::min(ids.size(), at + IdSlice); ++i)
            params << ids[i];
        read(params.size(), params);
    }
}

} // namespace tavrell::performance
