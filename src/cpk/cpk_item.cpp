/*
 * Builds an item by moving the path and mapped view in.
 */
#include "cpk/cpk_item.h"

namespace zarn {

CpkItem::CpkItem(std::string path, int slot, const CpkEntry& entry, platform::MappedView view)
    : path_(std::move(path)), slot_(slot), entry_(entry), view_(std::move(view)) {}

}  // namespace zarn
