import '@fontsource-variable/figtree'
import '@fontsource-variable/geist-mono'
import './styles/main.css'
import { createApp } from 'vue'
import App from './App.vue'
import { keepFocusForKeyboard } from './focus'

keepFocusForKeyboard(document)
createApp(App).mount('#app')
