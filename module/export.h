#pragma once
// Only the entry and the public module state leave the package: the unit is
// compiled with hidden visibility and these are marked for export.
#define PKG_VMQ35000_API __attribute__((visibility("default")))
