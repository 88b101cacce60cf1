import '@fontsource-variable/figtree'
import '@fontsource-variable/geist-mono'
import './styles/main.css'
import { createApp } from 'vue'
import App from './App.vue'
import { keepFocusForKeyboard } from './focus'
import { loadShell } from './shell'

// The first state comes through the shell's bridge. Its two modules are
// fetched before the page mounts (a fetch started during the mount only goes
// out once the mount is over), so the store asks for the state as the first
// screen mounts instead of a fetch and a frame later.
keepFocusForKeyboard(document)
const mount = () => createApp(App).mount('#app')
Promise.all([loadShell('core'), loadShell('event')]).then(mount, mount)
