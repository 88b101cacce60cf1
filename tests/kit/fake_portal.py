#!/usr/bin/python3
"""A fake file-chooser portal on the session bus, for the desktop tests.

  fake_portal.py serve FOLDER NOTE
      own org.freedesktop.portal.Desktop; every OpenFile answers FOLDER (as a
      file URI) and every SaveFile FOLDER/<the proposed name>; each call is
      noted in NOTE as "METHOD<TAB>current_name-or-empty<TAB>directory-flag"

Needs the system's Python with the GLib bindings (python3-gi).
"""
import sys
import urllib.parse

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
XML = """<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/></method>
  <method name="SaveFile"><arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/></method>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="org.freedesktop.portal.ProxyResolver">
  <method name="Lookup"><arg direction="in" type="s"/><arg direction="out" type="as"/></method>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="org.freedesktop.portal.NetworkMonitor">
  <method name="GetAvailable"><arg direction="out" type="b"/></method>
  <method name="GetMetered"><arg direction="out" type="b"/></method>
  <method name="GetConnectivity"><arg direction="out" type="u"/></method>
  <method name="GetStatus"><arg direction="out" type="a{sv}"/></method>
  <method name="CanReach"><arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <signal name="changed"/>
  <property name="version" type="u" access="read"/>
</interface></node>"""
# GLib routes proxy lookups and network checks through the portal too once
# GTK_USE_PORTAL is set: no proxy, and a network that is there.
OTHER = {
    "Lookup": GLib.Variant("(as)", (["direct://"],)),
    "GetAvailable": GLib.Variant("(b)", (True,)),
    "GetMetered": GLib.Variant("(b)", (False,)),
    "GetConnectivity": GLib.Variant("(u)", (4,)),
    "GetStatus": GLib.Variant("(a{sv})", ({"available": GLib.Variant("b", True),
                                           "metered": GLib.Variant("b", False),
                                           "connectivity": GLib.Variant("u", 4)},)),
    "CanReach": GLib.Variant("(b)", (True,)),
}


def serve(folder, note):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(conn, sender, path, iface, method, params, invocation):
        if method in OTHER:
            invocation.return_value(OTHER[method])
            return
        _parent, _title, options = params.unpack()
        token = options.get("handle_token", "t")
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        name = options.get("current_name", "")
        with open(note, "a") as f:
            f.write(f"{method}\t{name}\t{int(bool(options.get('directory', False)))}\n")
        place = folder if method == "OpenFile" else f"{folder}/{name}"
        uri = "file://" + urllib.parse.quote(place)
        invocation.return_value(GLib.Variant("(o)", (handle,)))

        def answer():
            conn.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])})))
            return False

        # The caller listens on the handle already; the answer comes a moment later,
        # as a user's would.
        GLib.timeout_add(200, answer)

    def prop(conn, sender, path, iface, name):
        return GLib.Variant("u", 3) if name == "version" else None

    info = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in info.interfaces:
        bus.register_object(PATH, interface, call, prop, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
