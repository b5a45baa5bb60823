// Placeholder translation unit until the first platform service lands.
namespace kw::platform {
int PlatformVersion() { return 1; }
}
