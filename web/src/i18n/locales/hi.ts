// Hindi: the texts seen first are translated; every other key keeps its English text.
import { en, type MessageTable } from './en';

export const hi: MessageTable = {
  ...en,
  'app.preparing': 'टर्मिनल तैयार किया जा रहा है…',
  'app.bootFailed': 'Tarnwick शुरू नहीं हो सका',
  'app.noTabs': 'कोई टैब खुला नहीं है',
  'common.cancel': 'रद्द करें',
  'common.save': 'सहेजें',
  'common.open': 'खोलें',
  'common.enable': 'सक्षम करें',
  'settings.title': 'सेटिंग्स',
  'settings.appearance': 'रूप-रंग',
  'settings.language': 'भाषा',
  'settings.languageHint':
    'डिफ़ॉल्ट रूप से सिस्टम की इंटरफ़ेस भाषा अपनाई जाती है; असमर्थित भाषाओं के लिए अंग्रेज़ी का उपयोग होता है',
  'settings.languageSystem': 'सिस्टम के अनुसार',
  'settings.selectLanguageAria': 'इंटरफ़ेस की भाषा चुनें',
  'settings.theme': 'थीम',
  'settings.themeSystem': 'सिस्टम के अनुसार',
  'settings.about': 'परिचय',
  'settings.aboutProduct': 'उत्पाद',
  'settings.aboutVersion': 'संस्करण',
  'settings.aboutPublisher': 'प्रकाशक',
  'settings.aboutHomepage': 'वेबसाइट',
  'sidebar.label': 'कार्यस्थान',
  'sidebar.add': 'नया कार्यस्थान',
  'pane.restart': 'फिर से शुरू करें',
  'pane.exited': 'इस पैन का शेल बंद हो गया है',
};
