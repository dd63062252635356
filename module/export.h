#pragma once
// Only the entry and the public module state leave the package; everything
// else keeps hidden visibility.
#define PKG_VMQ35000_API __attribute__((visibility("default")))
