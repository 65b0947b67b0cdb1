#include "platform/data/RowStore.h"

namespace kx::data {

RowStore::~RowStore() = default;

} // namespace kx::data
