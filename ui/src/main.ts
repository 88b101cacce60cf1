import '@fontsource-variable/figtree'
import '@fontsource-variable/geist-mono'
import './styles/main.css'
import { createApp } from 'vue'
import App from './App.vue'
import { keepFocusForKeyboard } from './focus'
import { loadShell } from './shell'

// The first state comes through the shell's bridge: its modules load while
// the page is drawn, so the store can ask for the state as soon as it starts.
void loadShell('core')
void loadShell('event')
keepFocusForKeyboard(document)
createApp(App).mount('#app')
