// The saving dialogs of the real program: a folder picked through GTK's
// native chooser (answered by the fake portal) is remembered, and a download
// from the fake unit lands below it.
//   node dialogs.mjs DRIVER_PORT PROGRAM FOLDER
import { drive } from './drive.mjs'

const [, , port, program, folder] = process.argv

const failures = await drive({ port, program }, async ({ settle, expect }) => {
  let snap
  for (let i = 0; i < 300; i++) {
    snap = (await settle('helix_snapshot', {})).resolved
    if (snap?.phase === 'connected') break
    await new Promise((r) => setTimeout(r, 100))
  }
  expect('the program is connected to the fake unit', snap?.phase, 'connected')
  expect('a download before any pick is refused',
         await settle('helix_download', { path: '/sdcard/Music/song.mp3', dest: `${folder}/song.mp3` }),
         { rejected: { code: 'invalid', message: 'Dorvane can only save to a place you chose.' } })
  expect('the folder picked in the dialog', await settle('helix_choose_folder', {}), { resolved: folder })
  expect('the download below it', await settle('helix_download',
         { path: '/sdcard/Music/song.mp3', dest: `${folder}/Album/song.mp3` }), { resolved: 14 })
  expect('the save dialog proposes the file name and answers its place',
         await settle('helix_choose_file', { name: '/sdcard/Music/song.mp3' }), { resolved: `${folder}/song.mp3` })
})
process.exit(failures ? 1 : 0)
