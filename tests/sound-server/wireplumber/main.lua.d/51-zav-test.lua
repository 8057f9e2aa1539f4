-- Read after the packaged 50-*-config.lua files and before 90-enable-all.lua, which acts on these.
-- The tests' private session manager links streams to the null sinks and keeps the defaults; it opens no
-- sound card, camera or Bluetooth device (those are the desktop's), and asks no portal on any bus.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
