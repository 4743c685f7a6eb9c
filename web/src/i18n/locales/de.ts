// German: the texts seen first are translated; every other key keeps its English text.
import { en, type MessageTable } from './en';

export const de: MessageTable = {
  ...en,
  'app.preparing': 'Terminal wird vorbereitet…',
  'app.bootFailed': 'Tarnwick konnte nicht gestartet werden',
  'app.noTabs': 'Keine offenen Tabs',
  'common.cancel': 'Abbrechen',
  'common.save': 'Speichern',
  'common.open': 'Öffnen',
  'common.enable': 'Aktivieren',
  'settings.title': 'Einstellungen',
  'settings.appearance': 'Darstellung',
  'settings.language': 'Sprache',
  'settings.languageHint':
    'Folgt standardmäßig der Sprache der Systemoberfläche; nicht unterstützte Sprachen fallen auf Englisch zurück',
  'settings.languageSystem': 'Systemsprache',
  'settings.selectLanguageAria': 'Sprache der Oberfläche wählen',
  'settings.theme': 'Design',
  'settings.themeSystem': 'Systemstandard',
  'settings.about': 'Über',
  'settings.aboutProduct': 'Produkt',
  'settings.aboutVersion': 'Version',
  'settings.aboutPublisher': 'Herausgeber',
  'settings.aboutHomepage': 'Webseite',
  'sidebar.label': 'Arbeitsbereiche',
  'sidebar.add': 'Neuer Arbeitsbereich',
  'pane.restart': 'Neu starten',
  'pane.exited': 'Die Shell dieses Bereichs wurde beendet',
};
