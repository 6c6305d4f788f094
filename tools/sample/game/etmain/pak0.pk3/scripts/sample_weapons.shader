// Pelorim sample game: the figure's weapon in models/weapons2/sample_rifle/.
//
// Both shaders draw rifle.tga: the metal lies on its upper half, the wood
// (stock and fore-end) on its lower half.

models/weapons2/sample_rifle/rifle
{
	qer_editorimage models/weapons2/sample_rifle/rifle.tga
	{
		map models/weapons2/sample_rifle/rifle.tga
		rgbGen lightingDiffuse
	}
}

models/weapons2/sample_rifle/stock
{
	qer_editorimage models/weapons2/sample_rifle/rifle.tga
	{
		map models/weapons2/sample_rifle/rifle.tga
		rgbGen lightingDiffuse
	}
}
