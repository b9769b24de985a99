// Placeholder until the tray class lands.
namespace velmora {}
