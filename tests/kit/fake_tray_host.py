#!/usr/bin/python3
"""A fake tray host on the session bus, for the desktop tests.

  fake_tray_host.py serve FILE   be the StatusNotifierWatcher with a host; each
                                 item that registers is noted in FILE as
                                 "BUS_NAME OBJECT_PATH"
  fake_tray_host.py menu FILE    print the last item's Id, then one line per
                                 menu entry: "ID<TAB>KIND<TAB>ENABLED<TAB>LABEL"
  fake_tray_host.py click FILE LABEL
                                 click the entry with that label

Needs the system's Python with the GLib bindings (python3-gi).
"""
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg direction="in" type="s"/></method>
  <method name="RegisterStatusNotifierHost"><arg direction="in" type="s"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def serve(note):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    items = []

    def call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item names its object path or its bus name.
            name, obj = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(f"{name}{obj}")
            with open(note, "a") as f:
                f.write(f"{name} {obj}\n")
            conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (f"{name}{obj}",)))
        invocation.return_value(None)

    def prop(conn, sender, path, iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, call, prop, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("watcher ready", flush=True)

    def lost(*_):
        print("watcher name lost", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()


def item(note):
    lines = [l.split() for l in open(note) if l.strip()]
    if not lines:
        sys.exit("no item registered")
    return lines[-1]


def get(bus, name, path, iface, prop):
    reply = bus.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (iface, prop)), None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def layout(note):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    name, path = item(note)
    ident = get(bus, name, path, "org.kde.StatusNotifierItem", "Id")
    menu = get(bus, name, path, "org.kde.StatusNotifierItem", "Menu")
    reply = bus.call_sync(name, menu, "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
    _, (_, _, children) = reply.unpack()
    entries = []
    for child in children:
        cid, props, _ = child
        if not props.get("visible", True):
            continue
        kind = props.get("type", "standard")
        entries.append((cid, kind, props.get("enabled", True), props.get("label", "")))
    return bus, name, menu, ident, entries


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "serve":
        serve(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "menu":
        _, _, _, ident, entries = layout(sys.argv[2])
        print(ident)
        for cid, kind, enabled, label in entries:
            print(f"{cid}\t{kind}\t{'enabled' if enabled else 'disabled'}\t{label}")
    elif len(sys.argv) >= 4 and sys.argv[1] == "click":
        bus, name, menu, _, entries = layout(sys.argv[2])
        for cid, kind, enabled, label in entries:
            if label == sys.argv[3]:
                bus.call_sync(name, menu, "com.canonical.dbusmenu", "Event",
                              GLib.Variant("(isvu)", (cid, "clicked", GLib.Variant("i", 0), 0)),
                              None, Gio.DBusCallFlags.NONE, 5000, None)
                return
        sys.exit(f"no entry {sys.argv[3]!r}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
