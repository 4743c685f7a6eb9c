// Indonesian: the texts seen first are translated; every other key keeps its English text.
import { en, type MessageTable } from './en';

export const id: MessageTable = {
  ...en,
  'app.preparing': 'Menyiapkan terminal…',
  'app.bootFailed': 'Tarnwick gagal dimulai',
  'app.noTabs': 'Tidak ada tab yang terbuka',
  'common.cancel': 'Batal',
  'common.save': 'Simpan',
  'common.open': 'Buka',
  'common.enable': 'Aktifkan',
  'settings.title': 'Pengaturan',
  'settings.appearance': 'Tampilan',
  'settings.language': 'Bahasa',
  'settings.languageHint':
    'Secara bawaan mengikuti bahasa antarmuka sistem; bahasa yang tidak didukung beralih ke bahasa Inggris',
  'settings.languageSystem': 'Ikuti sistem',
  'settings.selectLanguageAria': 'Pilih bahasa antarmuka',
  'settings.theme': 'Tema',
  'settings.themeSystem': 'Ikuti sistem',
  'settings.about': 'Tentang',
  'settings.aboutProduct': 'Produk',
  'settings.aboutVersion': 'Versi',
  'settings.aboutPublisher': 'Penerbit',
  'settings.aboutHomepage': 'Situs web',
  'sidebar.label': 'Ruang kerja',
  'sidebar.add': 'Ruang kerja baru',
  'pane.restart': 'Mulai ulang',
  'pane.exited': 'Shell di panel ini telah berhenti',
};
