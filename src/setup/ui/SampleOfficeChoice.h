#pragma once

#include "setup/SampleOffice.h"

class QWidget;

namespace tavrell {
class DBase;
}

namespace tavrell::setup {

/// Fills the new office `db` with the sample office of `shape`, its dates
/// moved to today, under a progress window over `parent`. Throws as
/// SampleOffice::fill and ShiftSampleDates do.
void FillSampleOffice(DBase& db, const SampleShape& shape, QWidget* parent);

/// Offers the sample office of `shape` at every first run: the first-run
/// dialog shows "Start with a sample office" beside an empty office.
void registerSampleOffice(const SampleShape& shape = SampleShape::full());

} // namespace tavrell::setup
