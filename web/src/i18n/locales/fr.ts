// French: the texts seen first are translated; every other key keeps its English text.
import { en, type MessageTable } from './en';

export const fr: MessageTable = {
  ...en,
  'app.preparing': 'Préparation du terminal…',
  'app.bootFailed': 'Tarnwick n’a pas pu démarrer',
  'app.noTabs': 'Aucun onglet ouvert',
  'common.cancel': 'Annuler',
  'common.save': 'Enregistrer',
  'common.open': 'Ouvrir',
  'common.enable': 'Activer',
  'settings.title': 'Paramètres',
  'settings.appearance': 'Apparence',
  'settings.language': 'Langue',
  'settings.languageHint':
    'Suit par défaut la langue d’interface du système ; les langues non prises en charge passent à l’anglais',
  'settings.languageSystem': 'Système',
  'settings.selectLanguageAria': 'Choisir la langue de l’interface',
  'settings.theme': 'Thème',
  'settings.themeSystem': 'Système',
  'settings.about': 'À propos',
  'settings.aboutProduct': 'Produit',
  'settings.aboutVersion': 'Version',
  'settings.aboutPublisher': 'Éditeur',
  'settings.aboutHomepage': 'Site web',
  'sidebar.label': 'Espaces de travail',
  'sidebar.add': 'Nouvel espace de travail',
  'pane.restart': 'Redémarrer',
  'pane.exited': 'Le shell de ce panneau s’est arrêté',
};
