#include "rasterctl/core/engine_context.h"

#include "platform/win/safe_file.h"

TRasterEngine::TRasterEngine() {
  // The engine writes pages in place: beyond the file size limit such a
  // write must fail (as a full disk) rather than end the host.
  IgnoreFileSizeLimitSignal();
  SetDefaultSettings(RasterSettings, LibraryFolder, AppDataFolder);
}

TRasterEngine::~TRasterEngine() = default;

void* TRasterEngine::FindState(std::type_index type) const {
  for (const auto& [t, p] : states_)
    if (t == type) return p.get();
  return nullptr;
}

void TRasterEngine::AddState(std::type_index type, std::shared_ptr<void> state) {
  states_.emplace_back(type, std::move(state));
}

TRasterEngine& RasterEngine() {
  // One per shared library: the engine is linked statically into each one,
  // with hidden symbols, so each gets its own instance of this object.
  static TRasterEngine engine;
  return engine;
}
