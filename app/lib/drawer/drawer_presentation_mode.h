#pragma once

namespace quillet::app {

// How the drawer cover opens: its normal state, or with its search field shown and focused.
enum class DrawerPresentationMode { menu, search };

} // namespace quillet::app
