// Applies the stored appearance before the first paint, so that a light choice
// on a dark system (or the reverse) does not open in the other theme and flash.
// It is a file of its own because the window's security policy runs no inline
// script. Without a stored choice the stylesheet follows the system.
(function () {
  try {
    var prefs = JSON.parse(window.localStorage.getItem("helix-prefs") || "{}");
    var appearance = prefs && prefs.appearance;
    if (appearance === "light" || appearance === "dark") {
      document.documentElement.setAttribute("data-theme", appearance);
    }
  } catch (e) {
    // Storage unavailable or not JSON: the system's scheme decides.
  }
})();
